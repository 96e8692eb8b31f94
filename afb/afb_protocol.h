// The one-byte exchange with the selected camera's auxiliary board, its reset
// handshake, the calibration lookup by AFB ID and the conversions of raw readings
// into the selected camera's MISC record.
#pragma once

#include <cstdint>

#include "afb/afb_tables.h"
#include "camera/camera_records.h"
#include "platform/clock.h"

namespace afb {

// How long a reply is waited for: on the station's PC, 8192 polls of the receive queue
// and the keyboard, about one second.
constexpr platform::MicroTime kReplyTimeout = 1'000'000;

// After an exchange ended without its reply the board may still send it: the next
// exchange with that board first waits for it this long after the give-up (the station
// going on with its housekeeping meanwhile) and throws it away, so that it is never taken
// for the reply of a later command. A board that lets the wait pass is taken to be silent:
// its exchanges wait no longer than their own reply wait until it answers again.
constexpr platform::MicroTime kOwedAnswerWait = 2'000'000;

// Throws away stale received bytes (an answer the board still owes among them, waited for
// as above), then queues `code_byte`: 0 when queued, 1 when the transmit queue was full.
int16_t com_send(uint8_t code_byte);

// Waits for one reply byte: 1 with it in `*reply` (0..255), 0 when none came (the board
// then owes it). Esc at the console abandons the wait; another key is left for the
// console. A time-out reports "(com_rcv) COM<port> timeout." (qx only).
int16_t com_rcv(int port, int16_t* reply);

// One exchange with the selected camera's board: its camera bit and `code` out, the
// reply back. False, with nothing stored, when the send or the wait failed.
bool afb_exchange(uint8_t code, uint8_t* reply);

// The reset handshake with the selected camera's board (also the command afbx).
void reset_afb();

// Index of the first afb_table entry with `id`, or -1.
int16_t afb_table_index(int id);

// Index of the afb_table entry whose id is the selected camera's afb_id, or -1.
int16_t afb_lookup();

enum class TempChannel { kTei, kTee, kTd, kTcf, kTfw };
constexpr int kTempChannels = 5;

// Converts `raw` with the channel's calibration into tenths of its unit and adds the
// sample to `stats`; with no calibration entry reports it and leaves `stats` alone.
void afb_temperature(camera::TempStats* stats, uint8_t raw, TempChannel channel);

enum class Supply { kPlus5, kPlus15, kMinus15 };

// (scale * raw) / 256 with the supply's calibration scale, into `*value`; with no
// calibration entry reports it and returns false, storing nothing.
bool afb_voltage(Supply supply, uint8_t raw, int16_t* value);

}  // namespace afb
