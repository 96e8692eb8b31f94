// The register layer of the current camera's AT200/M200 controller board (base port
// `at200_base`): host commands and words to its DSP, busy waits, the FIFO, the DSP
// program load and the transfer of a readout from the FIFO into the camera's EMS pages.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/clock.h"

namespace camera {

// Register offsets from the board's base port.
constexpr uint16_t kFifoData = 0;    // 16-bit reads: one pixel word each
constexpr uint16_t kFifoStatus = 1;  // kFifoNotFull, kFifoNotEmpty, kFifoBelowHalf
constexpr uint16_t kControl = 3;     // kControlFifoRun, kControlDspRun, bits 3 and 5
constexpr uint16_t kRate = 6;        // readout-rate value of the speed code
constexpr uint16_t kIcr = 8;         // DSP host interface: interrupt control
constexpr uint16_t kCvr = 9;         // command vector
constexpr uint16_t kIsr = 10;        // interrupt status
constexpr uint16_t kPresence = 12;   // reads 0 on a responding board
constexpr uint16_t kTxHigh = 13;     // transmit (write) / receive (read) word, high byte first
constexpr uint16_t kTxMiddle = 14;
constexpr uint16_t kTxLow = 15;

constexpr uint8_t kFifoNotFull = 0x80;  // clear once the FIFO has filled (until a FIFO reset)
constexpr uint8_t kFifoNotEmpty = 0x40;
constexpr uint8_t kFifoBelowHalf = 0x20;      // clear with 2048 words or more waiting
constexpr uint8_t kControlFifoRun = 0x01;     // 0 holds the FIFO empty
constexpr uint8_t kControlDspRun = 0x04;      // 0 holds the DSP in reset
constexpr uint8_t kControlExposeBits = 0x28;  // bits 3 and 5, cleared before every exposure
constexpr uint8_t kIcrHf0 = 0x08;
constexpr uint8_t kCvrPending = 0x80;
constexpr uint8_t kIsrRxdf = 0x01;
constexpr uint8_t kIsrTxde = 0x02;
constexpr uint8_t kIsrHf2 = 0x08;
constexpr uint8_t kIsrHf3 = 0x10;

// Host commands, as the DSP programs number them.
constexpr int kHostInit = 15;
constexpr int kHostOpenDelay = 19;
constexpr int kHostCloseDelay = 20;
constexpr int kHostMppOff = 21;
constexpr int kHostMppOn = 22;
constexpr int kHostMppApply = 25;
constexpr int kHostParamA = 26;
constexpr int kHostParamB = 27;
constexpr int kHostLoadScript = 28;
constexpr int kHostSendScript = 29;
constexpr int kHostRunScript = 30;

// Rate-register value of each speed code (40, 50, 200, 500 KHz).
constexpr int kSpeedCodes = 4;
constexpr uint8_t kRateValue[kSpeedCodes] = {63, 255, 32, 5};

// The longest a DSP flag wait polls: 65535 polls of about 1 us each on the ISA bus.
constexpr platform::MicroTime kDspPollBound = 65'535;
// The DSP program's bootstrap accepts at most this many 24-bit words.
constexpr size_t kMaxProgramWords = 512;

// Writes command n with the pending bit, unless a command is still pending: then -1
// and nothing is written.
int dsp_host_command(int n);
// Waits for the DSP to take the previous word, then writes bits 23-0 of w, high byte
// first. When the DSP takes nothing within kDspPollBound it reports that, writes
// nothing and returns false.
bool dsp_write_word(uint32_t w);
// The same for a script word: argument high byte, argument low byte, opcode.
bool dsp_write_op(uint8_t opcode, uint16_t argument);

// True once HF2 and HF3 are both clear, false after kDspPollBound.
bool wait_dsp_idle();
// Waits (at most kDspPollBound) for the status, bit 4 aside, to read 0.
void wait_dsp_quiet();
// True while HF2 or HF3 is set.
bool dsp_busy();
// True while a host command is pending, not yet taken by the DSP.
bool host_command_pending();
// True while the control register holds the DSP in reset.
bool dsp_held_in_reset();
// True when the presence register reads 0.
bool dsp_responding();

// Waits (at most kDspPollBound) for a word from the DSP; true once one is waiting.
bool wait_dsp_reply();
bool dsp_reply_waiting();
// The waiting word, read high byte first.
uint32_t dsp_read_word();

void fifo_reset();
uint8_t fifo_status();
// Clears `bits` of the control register, keeping the others.
void clear_control_bits(uint8_t bits);
void write_rate(uint8_t value);

// Loads a DSP program image of 3-byte big-endian words. Returns `length`, or 0 without
// touching the board when the length is not a whole number of words or exceeds
// kMaxProgramWords words.
size_t dsp_load_program(const uint8_t* image, size_t length);

// The longest a readout may go without a chunk of data while the DSP shows it under way,
// as long as rd waits for its first word: beyond it the controller has stopped.
constexpr platform::MicroTime kDataGapBound = 1'048'575;

enum class TransferEnd {
  kDone,           // the DSP finished and the FIFO is drained, or the FIFO filled
  kStalled,        // no data for kDataGapBound while the DSP still showed a readout
  kPageNotMapped,  // the data went on, but an EMS page could not be mapped for it
};

// Moves a readout from the FIFO into logical pages 0, 1, ... of `handle` through EMS
// physical page 3 of the page frame, until the DSP has finished and the FIFO is drained,
// or at once when the FIFO has filled (the caller reports the overflow). A page that
// cannot be mapped does not stop the transfer (the FIFO must be drained all the same).
TransferEnd fifo_to_ems(int16_t handle);

}  // namespace camera
