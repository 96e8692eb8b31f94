// How the board's DSP tells one of the controller's programs from any other words that
// the host bootstraps into it. A program is 24-bit words from P:0, laid out as:
//   P:0        jmp to the entry point (0x0C0000 | address inside the program)
//   P:2n       host command n's vector (n = 1..31): jsr to its handler (0x0D0000 | address
//              inside the program) for each command the program answers
//   P:$40      0x515844 ('QXD'); P:$41 speed code 0..3; P:$42 the pixel period of that
//              speed in ns (25000, 20000, 5000, 2000); P:$43 the number of words
//   last word  makes the 24-bit sum of all the words 0
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "platform/clock.h"

namespace sim {

// The bootstrap takes at most this many words.
constexpr size_t kMaxProgramWords = 512;

struct DspProgramInfo {
  int speed_code;
  platform::MicroTime pixel_period;  // us per conversion
  std::array<bool, 32> answers;      // host command n has a handler
};

// The program's description, or nullopt when the words are not a whole valid program.
std::optional<DspProgramInfo> check_dsp_program(const std::vector<uint32_t>& words);

}  // namespace sim
