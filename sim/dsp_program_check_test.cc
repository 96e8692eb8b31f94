// Which bootstrapped words the DSP takes for one of the controller's programs.
#include "sim/dsp_program_check.h"

#include <gtest/gtest.h>

#include <functional>

#include "camera/dsp_programs.h"

namespace sim {
namespace {

std::vector<uint32_t> words_of(const camera::DspProgram& p) {
  std::vector<uint32_t> w;
  // Three bytes make one word, high byte first; one or two bytes left over at the end are dropped.
  for (size_t i = 0; i + 2 < p.size; i += 3)
    w.push_back(uint32_t{p.bytes[i]} << 16 | uint32_t{p.bytes[i + 1]} << 8 | p.bytes[i + 2]);
  return w;
}

// Makes the 24-bit sum of the words 0 again after a change.
void fix_checksum(std::vector<uint32_t>& w) {
  // The last word is left out of the sum and then takes its negative modulo 2^24: a sum of
  // 0x1000001 gives 0xFFFFFF, and together they make 0x2000000, whose low 24 bits are 0.
  uint32_t sum = 0;
  for (size_t i = 0; i + 1 < w.size(); ++i) sum += w[i];
  w.back() = (0u - sum) & 0xFFFFFF;
}

TEST(DspProgramCheckTest, TheStationsImagesAreProgramsOfTheirSpeed) {
  for (int speed = 0; speed < 4; ++speed) {
    auto info = check_dsp_program(words_of(camera::dsp_program(speed)));
    ASSERT_TRUE(info) << speed;
    EXPECT_EQ(info->speed_code, speed);
    for (int n : {15, 19, 20, 21, 22, 25, 26, 27, 28, 29, 30}) EXPECT_TRUE(info->answers[n]) << n;
    EXPECT_FALSE(info->answers[16]);
  }
}

TEST(DspProgramCheckTest, OtherWordsAreRefused) {
  struct Change {
    const char* what;
    std::function<void(std::vector<uint32_t>&)> apply;
  };
  // Changes to the header repair the checksum, so the refusal has to come from the field itself.
  // The period 25000 belongs to speed 0 while the image is of speed 2, and 0x0C0200 jumps to word
  // 512, one past the longest program.
  const Change changes[] = {
      {"one word changed", [](auto& w) { w[300] ^= 1; }},
      {"a word missing", [](auto& w) { w.pop_back(); }},
      {"the period of another speed", [](auto& w) { w[0x42] = 25000, fix_checksum(w); }},
      {"a wrong length", [](auto& w) { w[0x43] += 1, fix_checksum(w); }},
      {"no identification", [](auto& w) { w[0x40] = 0, fix_checksum(w); }},
      {"a reset vector outside", [](auto& w) { w[0] = 0x0C0200, fix_checksum(w); }},
      {"513 words", [](auto& w) { w.resize(513), w[0x43] = 513, fix_checksum(w); }},
  };
  for (const Change& c : changes) {
    std::vector<uint32_t> w = words_of(camera::dsp_program(2));
    c.apply(w);
    EXPECT_FALSE(check_dsp_program(w)) << c.what;
  }
  std::vector<uint32_t> w = words_of(camera::dsp_program(2));
  // A missing handler does not make the program invalid; it just clears that command's answer.
  w[2 * 29] = 0;  // no handler for host command 29
  fix_checksum(w);
  auto info = check_dsp_program(w);
  ASSERT_TRUE(info);
  EXPECT_FALSE(info->answers[29]);
}

}  // namespace
}  // namespace sim
