// The firmware of one camera's auxiliary function board, at the far end of its serial
// line (9600 baud, 8 data bits, 2 stop bits): it carries out one-byte commands in
// order and answers each once done (a filter wheel move takes its time first), reads
// its sensors, and shares the wheel and the CCD temperature with the camera head.
// Settings afb.N.* make it fail.
#pragma once

#include <array>
#include <cstdint>
#include <deque>

#include "platform/machine.h"
#include "platform/settings.h"
#include "sim/camera_head.h"
#include "sim/serial_line.h"

namespace sim {

struct AfbSettings {
  int id = 0;                                // the AFB ID the board reports, 0..7
  bool silent = false;                       // its answers never reach the line
  int64_t silent_after = -1;                 // answers this many commands, then none; -1: all
  bool late = false;                         // each answer kLateAnswer after it is ready
  platform::MicroTime wheel_step = 200'000;  // to turn the wheel by one position
  std::array<int16_t, 128> answer;           // forced answer per command code; -1: its own
  AfbSettings() { answer.fill(-1); }
};

// Later than any station waits for an answer (about one second).
constexpr platform::MicroTime kLateAnswer = 2'000'000;

// afb.N.id, .silent, .silent_after, .late, .wheel_step (ms), .reset_ack and .reply.CODE (CODE in
// hexadecimal, 0x00 to 0x7F); bad values are recorded in `settings`.
AfbSettings read_afb_settings(platform::Settings& settings, int board);

struct AfbState {
  std::deque<uint8_t> commands;  // received, waiting their turn
  bool busy;                     // a command is being carried out
  bool restarting;               // a reset is being carried out: nothing is heard
  int wheel_position;            // 0..4; the position it turns to while moving
  bool wheel_moving;
  platform::MicroTime transmit_free;  // when the board's transmitter is free again
  int64_t answers;                    // answers given since power-on

  bool operator==(const AfbState&) const = default;
};

class AfbFirmware : public SerialEndpoint {
 public:
  // Board `board` (0 or 1) powers on now, its wheel at position 0; it turns the wheel and
  // cools the CCD of `head` (which outlives it).
  AfbFirmware(platform::Machine& machine, int board, CameraHead& head, const AfbSettings& settings);
  ~AfbFirmware() override;

  void connect_line(SerialEndpoint* uart) { line_ = uart; }
  // The board powers on again now, as the constructor leaves it: no command heard, no
  // answer on the line, the wheel at position 0, the cooler starting anew.
  void power_on_reset();
  void line_receive(uint8_t byte, const LineFormat& format) override;

  const AfbState& state() const { return s_; }

 private:
  void start_next_command();
  void finish_command(uint8_t code);
  uint8_t own_answer(uint8_t code);
  void send(uint8_t byte);
  void deliver();
  void update_camera_head();
  void cancel_events();

  platform::Machine& machine_;
  int board_;
  CameraHead& head_;
  AfbSettings settings_;
  platform::MicroTime power_on_;
  AfbState s_{};
  SerialEndpoint* line_ = nullptr;
  platform::EventId command_event_ = 0;
  platform::EventId climate_event_ = 0;
  std::deque<std::pair<platform::EventId, uint8_t>> on_the_line_;  // answers, in order
};

}  // namespace sim
