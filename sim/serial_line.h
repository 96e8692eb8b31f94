// An asynchronous serial line between two ends (a UART and a board, or a UART and a
// host device). A character travels with the frame it was sent in; the receiving end
// gets it when its last stop bit has arrived, and reads it right only when its own
// frame matches.
#pragma once

#include <cstdint>

#include "platform/clock.h"

namespace sim {

// How characters are framed on the line: the UART's divisor of its 1.8432 MHz / 16 clock
// (115200 / divisor baud; 0 means no clock, nothing goes out) and the character format
// of its line control register bits 0-5 (word length, stop bits, parity).
struct LineFormat {
  uint16_t divisor = 0;
  uint8_t frame = 0;

  bool operator==(const LineFormat&) const = default;
  bool clocked() const { return divisor != 0; }
  int baud() const { return divisor ? 115200 / divisor : 0; }
  int data_bits() const { return 5 + (frame & 0x03); }
  bool two_stop_bits() const { return frame & 0x04; }  // 1.5 with 5 data bits
  bool parity() const { return frame & 0x08; }
  bool even_parity() const { return frame & 0x10; }
  bool stick_parity() const { return frame & 0x20; }
  // Start bit, data, parity and stop bits on the line, in microseconds.
  platform::MicroTime character_time() const;
};

// 9600 baud, 8 data bits, no parity, 2 stop bits: about 1.15 ms a character.
constexpr LineFormat kLine9600_8N2{12, 0x07};

class SerialEndpoint {
 public:
  virtual ~SerialEndpoint() = default;
  // A character has arrived, sent in `format`.
  virtual void line_receive(uint8_t byte, const LineFormat& format) = 0;
  // The far end changed its line settings (a bridge follows them on its device).
  virtual void line_format_changed(const LineFormat&) {}
};

}  // namespace sim
