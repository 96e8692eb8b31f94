// Character timing of a serial line.
#include "sim/serial_line.h"

namespace sim {

platform::MicroTime LineFormat::character_time() const {
  // In half bits, so that 1.5 stop bits stay exact.
  int stop_halves = !two_stop_bits() ? 2 : data_bits() == 5 ? 3 : 4;
  int halves = 2 * (1 + data_bits() + (parity() ? 1 : 0)) + stop_halves;
  return platform::MicroTime{halves} * divisor * platform::kMicrosPerSecond / (2 * 115200);
}

}  // namespace sim
