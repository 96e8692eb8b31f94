// DSP program recognition.
#include "sim/dsp_program_check.h"

namespace sim {

namespace {

constexpr uint32_t kWordMask = 0xFFFFFF;
constexpr uint32_t kOpcodeMask = 0xFF0000;
constexpr uint32_t kAddressMask = 0x00FFFF;
constexpr uint32_t kJmp = 0x0C0000;
constexpr uint32_t kJsr = 0x0D0000;
constexpr uint32_t kIdentification = 0x515844;
constexpr size_t kIdentificationAt = 0x40;
constexpr size_t kHeaderEnd = 0x44;
constexpr uint32_t kPeriodNs[] = {25000, 20000, 5000, 2000};  // per speed code

bool jump_inside(uint32_t word, uint32_t opcode, size_t size) {
  return (word & kOpcodeMask) == opcode && (word & kAddressMask) < size;
}

}  // namespace

std::optional<DspProgramInfo> check_dsp_program(const std::vector<uint32_t>& words) {
  const size_t size = words.size();
  // The lower bound makes the header indexes below valid and leaves room for a last word after
  // P:$43.
  if (size <= kHeaderEnd || size > kMaxProgramWords) return std::nullopt;
  uint32_t sum = 0;
  // The 32-bit sum may wrap, which leaves its low 24 bits right.
  for (uint32_t w : words) sum += w;
  if ((sum & kWordMask) != 0) return std::nullopt;
  const uint32_t speed = words[kIdentificationAt + 1];
  // The speed is compared with the table's size before it indexes the table, so these conditions
  // must keep their order.
  if (!jump_inside(words[0], kJmp, size) || words[kIdentificationAt] != kIdentification ||
      speed >= std::size(kPeriodNs) || words[kIdentificationAt + 2] != kPeriodNs[speed] ||
      words[kIdentificationAt + 3] != size)
    return std::nullopt;
  DspProgramInfo info{static_cast<int>(speed), kPeriodNs[speed] / 1000, {}};
  // Vector 15 is word 30 and vector 31 is word 62, still before the identification. Entry 0 stays
  // false, since word 0 is the entry jump.
  for (size_t n = 1; n < info.answers.size(); ++n)
    info.answers[n] = jump_inside(words[2 * n], kJsr, size);
  return info;
}

}  // namespace sim
