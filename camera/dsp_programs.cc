// The DSP program images, built at compile time from their layout.
//
// Each image is a DSP56000 program of 24-bit words (3 bytes, most significant first);
// word n is loaded at program address P:n.
//
//   P:$00       reset vector: jmp P:$44                           0x0C0044
//   P:$01-$3F   the other interrupt vectors, two words each; host command n vectors to
//               P:2n. For each host command the program answers (15, 19-22, 25-30):
//               jsr to its handler (0x0D0000 | address), then nop (0). Others: nop, nop.
//   P:$40       identification 'Q' 'X' 'D'                        0x515844
//   P:$41       speed code 0..3
//   P:$42       pixel period in nanoseconds (25000, 20000, 5000, 2000)
//   P:$43       length of the image in words
//   P:$44-      program code: entry at P:$44, host command handlers from P:$60, 8 words
//               apart (the code is a fixed pseudo-random sequence per speed code here:
//               what matters to the board is the layout above and the checksum)
//   last word   checksum: the 24-bit sum of all the words is 0
#include "camera/dsp_programs.h"

#include <array>

#include "camera/at200.h"

namespace camera {

namespace {

constexpr uint32_t kJmp = 0x0C0000;
constexpr uint32_t kJsr = 0x0D0000;
constexpr uint32_t kIdentification = 0x515844;
constexpr uint32_t kEntry = 0x44;
constexpr uint32_t kHandlers = 0x60;
constexpr uint32_t kHandlerSpacing = 8;
constexpr uint32_t kWordMask = 0xFFFFFF;
constexpr int kAnsweredCommands[] = {15, 19, 20, 21, 22, 25, 26, 27, 28, 29, 30};

template <size_t kWords>
constexpr std::array<uint8_t, 3 * kWords> build_program(uint32_t speed_code, uint32_t period_ns) {
  std::array<uint32_t, kWords> w{};
  w[0] = kJmp | kEntry;
  uint32_t handler = kHandlers;
  for (int command : kAnsweredCommands) {
    w[2 * command] = kJsr | handler;
    handler += kHandlerSpacing;
  }
  w[0x40] = kIdentification;
  w[0x41] = speed_code;
  w[0x42] = period_ns;
  w[0x43] = kWords;
  uint32_t code = 0x2F6B1D + speed_code;
  for (size_t i = kEntry; i + 1 < kWords; ++i) {
    code = code * 1103515245u + 12345u;
    w[i] = (code >> 7) & kWordMask;
  }
  uint32_t sum = 0;
  for (size_t i = 0; i + 1 < kWords; ++i) sum += w[i];
  w[kWords - 1] = (0u - sum) & kWordMask;

  std::array<uint8_t, 3 * kWords> bytes{};
  for (size_t i = 0; i < kWords; ++i) {
    bytes[3 * i] = static_cast<uint8_t>(w[i] >> 16);
    bytes[3 * i + 1] = static_cast<uint8_t>(w[i] >> 8);
    bytes[3 * i + 2] = static_cast<uint8_t>(w[i]);
  }
  return bytes;
}

constexpr auto kProgram40 = build_program<502>(0, 25000);
constexpr auto kProgram50 = build_program<497>(1, 20000);
constexpr auto kProgram200 = build_program<486>(2, 5000);
constexpr auto kProgram500 = build_program<503>(3, 2000);
static_assert(kProgram40.size() == 1506 && kProgram50.size() == 1491);
static_assert(kProgram200.size() == 1458 && kProgram500.size() == 1509);

constexpr DspProgram kPrograms[] = {
    {kProgram40.data(), kProgram40.size()},
    {kProgram50.data(), kProgram50.size()},
    {kProgram200.data(), kProgram200.size()},
    {kProgram500.data(), kProgram500.size()},
};
static_assert(std::size(kPrograms) == kSpeedCodes);

}  // namespace

DspProgram dsp_program(int speed_code) { return kPrograms[speed_code & 3]; }

}  // namespace camera
