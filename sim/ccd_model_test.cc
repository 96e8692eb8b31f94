// The CCD model's charge: light through the shutter, dark current, clocking and binning,
// and the conversion.
#include "sim/ccd_model.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>
#include <vector>

#include "sim/camera_head.h"
#include "sim/ccd_physics.h"
#include "tests/station_fixture.h"

namespace sim {
namespace {

constexpr platform::MicroTime kSecond = platform::kMicrosPerSecond;

class CcdModelTest : public qx_test::StationTest {
 protected:
  void SetUp() override {
    StationTest::SetUp();
    // Round figures: bias 400 ADU, 8 e- per ADU at gain 1 (2 at gain 4), 12 e- read noise.
    CcdElectronics& e = ccd_.electronics();
    e.bias_adu = 400;
    e.electrons_per_adu[0] = 8;
    e.electrons_per_adu[1] = 2;
    e.read_noise_e = 12;
    e.dark_factor = 0;
    e.noise = false;
    light(8);
    ccd_.clear(0);
  }
  // Lights pixel (line, column) with scale * (10 line + column) e-/s.
  void light(float scale) {
    ccd_.set_light_source([scale](platform::MicroTime, int, float* rate) {
      for (int l = 0; l < CcdModel::kLines; ++l)
        for (int c = 0; c < CcdModel::kColumns; ++c) rate[l * 512 + c] = scale * (10 * l + c);
    });
  }
  // The words `words` makes on a capped lens (lines that never held light) and on a scene
  // lit with nothing (every line lit, the long way): they must be the same. Returns the
  // lit scene's.
  template <typename Words>
  std::vector<uint16_t> expect_capped_as_black(Words words) {
    CcdModel capped(0, head_), black(0, head_);
    black.set_light_source([](platform::MicroTime, int, float* rate) {
      std::fill_n(rate, CcdModel::kLines * CcdModel::kColumns, 0.0f);
    });
    const std::vector<uint16_t> expected = words(black);
    EXPECT_EQ(words(capped), expected);
    return expected;
  }
  CameraHead head_;
  CcdModel ccd_{0, head_};
};

TEST_F(CcdModelTest, LightBuildsUpOnlyWhileTheShutterIsOpen) {
  ccd_.open_shutter(0);
  EXPECT_FLOAT_EQ(ccd_.charge(2 * kSecond, 3, 4), 2 * 8 * 34);
  ccd_.close_shutter(2 * kSecond);
  EXPECT_FLOAT_EQ(ccd_.charge(5 * kSecond, 3, 4), 2 * 8 * 34);
  ccd_.open_shutter(5 * kSecond);
  ccd_.close_shutter(6 * kSecond);
  EXPECT_FLOAT_EQ(ccd_.charge(9 * kSecond, 3, 4), 3 * 8 * 34);
}

TEST_F(CcdModelTest, BinningSumsLinesInTheRegisterAndCellsAtTheOutput) {
  ccd_.open_shutter(0);
  ccd_.close_shutter(kSecond);  // each pixel now holds 10 line + column ADU of charge
  ccd_.parallel_shift(kSecond, 2);
  EXPECT_EQ(ccd_.convert(1), 400);  // a pre-scan cell: no charge
  ccd_.serial_discard(19);
  EXPECT_EQ(ccd_.convert(2), 400 + (0 + 1 + 10 + 11));
  EXPECT_EQ(ccd_.convert(2), 400 + (2 + 3 + 12 + 13));
  ccd_.serial_discard(CcdModel::kRegisterCells);
  ccd_.parallel_shift(kSecond, 1);  // line 2 has moved down to the register
  ccd_.serial_discard(20 + 100);
  EXPECT_EQ(ccd_.convert(1), 400 + 120);
  EXPECT_FLOAT_EQ(ccd_.charge(kSecond, 0, 5), 8 * 35);  // line 3 is now line 0
}

TEST_F(CcdModelTest, ThePreampOffLeavesOnlyTheBiasAndTheConverterClips) {
  ccd_.open_shutter(0);
  ccd_.close_shutter(kSecond);
  ccd_.parallel_shift(kSecond, 1);
  ccd_.serial_discard(20 + 300);
  ccd_.set_preamp(false);
  EXPECT_EQ(ccd_.convert(1), 400);
  ccd_.set_preamp(true);
  ccd_.set_gain(1);  // 2 e- per ADU
  EXPECT_EQ(ccd_.convert(1), 400 + 301 * 8 / 2);
  light(1e6f);
  ccd_.open_shutter(kSecond);
  ccd_.parallel_shift(2 * kSecond, 1);  // saturated wells
  ccd_.serial_discard(20 + 100);
  EXPECT_EQ(ccd_.convert(1), CcdModel::kMaxWord);
}

TEST_F(CcdModelTest, DarkCurrentFollowsTemperatureAndMppMode) {
  light(0);
  head_.ccd_temperature_c = -30;
  ccd_.electronics().dark_factor = 0.5 / dark_current(-30);  // 0.5 e-/s at -30 C in MPP mode
  EXPECT_FLOAT_EQ(ccd_.charge(100 * kSecond, 7, 7), 50);
  head_.ccd_temperature_c = -24;
  EXPECT_FLOAT_EQ(ccd_.charge(100 * kSecond, 7, 7), 100);
  ccd_.set_mpp(false);
  EXPECT_FLOAT_EQ(ccd_.charge(100 * kSecond, 7, 7), 2000);
  ccd_.parallel_shift(100 * kSecond, 512);  // a full clear empties every well
  EXPECT_FLOAT_EQ(ccd_.charge(100 * kSecond, 7, 7), 0);
}

TEST_F(CcdModelTest, ConversionsCarryTheReadNoise) {
  ccd_.electronics().noise = true;
  const int n = 20000;
  double sum = 0, squares = 0;
  for (int i = 0; i < n; ++i) {
    double v = ccd_.convert(1);
    sum += v;
    squares += v * v;
  }
  const double mean = sum / n;
  EXPECT_NEAR(mean, 400, 0.1);
  EXPECT_NEAR(std::sqrt(squares / n - mean * mean), 12.0 / 8, 0.1);
}

// The charge of a readout with the shutter open, as light integrated over the whole
// array before every line shift: lines read one by one, lines binned two by two at
// another pace, and shifts at irregular times.
TEST_F(CcdModelTest, AnOpenShutterReadoutGathersTheLightOfEveryShiftOnTheWay) {
  constexpr int L = CcdModel::kLines, C = CcdModel::kColumns;
  std::vector<double> want(size_t{L} * C, 0);  // by line as it stands now
  platform::MicroTime now = 0, integrated = 0;
  auto shift = [&](platform::MicroTime wait, int lines) {
    now += wait;
    for (int l = 0; l < L; ++l)
      for (int c = 0; c < C; ++c)
        want[size_t(l) * C + c] += 8.0 * (10 * l + c) * (now - integrated) / kSecond;
    integrated = now;
    ccd_.parallel_shift(now, lines);
    std::vector<double> out(want.begin(), want.begin() + size_t(lines) * C);
    want.erase(want.begin(), want.begin() + size_t(lines) * C);
    want.resize(size_t{L} * C, 0);
    return out;
  };
  ccd_.open_shutter(0);
  for (int n = 0; n < 150; ++n) {  // read line by line: every pixel's word
    const std::vector<double> line = shift(n == 0 ? 5000 : 37, 1);
    ccd_.serial_discard(CcdModel::kPrescan);
    for (int c = 0; c < C; ++c)
      ASSERT_NEAR(ccd_.convert(1), 400 + line[size_t(c)] / 8, 0.51)
          << "line " << n << " column " << c;
    ccd_.serial_discard(CcdModel::kOverscan);
  }
  for (int n = 0; n < 100; ++n) shift(53, 2);
  for (platform::MicroTime wait : {11, 900, 3, 3, 250}) shift(wait, 1 + int(wait % 3));
  const platform::MicroTime look = now + 70;
  for (int l = 0; l < L; ++l)
    for (int c = 0; c < C; ++c) {
      const double light = 8.0 * (10 * l + c) * (look - now) / kSecond;
      ASSERT_NEAR(ccd_.charge(look, l, c), want[size_t(l) * C + c] + light, 1e-3)
          << "line " << l << " column " << c;
    }
}

// Brought back to power-on after use, with its electronics and light source kept, the CCD
// gives the words a fresh one gives: the same charge, noise and settings.
TEST_F(CcdModelTest, AfterAPowerOnResetConvertsAsFresh) {
  ccd_.electronics().noise = true;
  ccd_.electronics().dark_factor = 1;
  auto words = [](CcdModel& ccd) {
    ccd.clear(0);
    ccd.open_shutter(kSecond);
    for (int line = 1; line <= 40; ++line) ccd.parallel_shift(kSecond + line * 700, 1);
    ccd.close_shutter(2 * kSecond);
    std::vector<uint16_t> out;
    for (int line = 0; line < 6; ++line) {
      ccd.parallel_shift(3 * kSecond + line, 2);
      ccd.serial_discard(15);
      for (int n = 0; n < 300; ++n) out.push_back(ccd.convert(2));
    }
    return out;
  };
  CcdModel fresh(0, head_);
  fresh.electronics() = ccd_.electronics();
  light(8);
  fresh.set_light_source([](platform::MicroTime, int, float* rate) {
    for (int p = 0; p < CcdModel::kLines * CcdModel::kColumns; ++p)
      rate[p] = 8.0f * static_cast<float>(10 * (p / 512) + p % 512);
  });
  const std::vector<uint16_t> expected = words(fresh);

  ccd_.set_gain(1);
  ccd_.set_preamp(false);
  ccd_.set_mpp(false);
  ccd_.open_shutter(0);
  ccd_.parallel_shift(kSecond, 3);  // the lines move in the ring, the register fills
  for (int n = 0; n < 9; ++n) ccd_.parallel_shift(kSecond + 10 * n, 1);
  ccd_.serial_discard(7);
  ccd_.convert(3);  // the noise moves on
  ccd_.power_on_reset();
  EXPECT_EQ(words(ccd_), expected);
}

// Lines that never held light move through the register in one go per line (their wells
// all alike); lit ones well by well. A black scene lights every line with nothing, so its
// words, made the long way, are those of a capped lens, made the short way.
TEST_F(CcdModelTest, EmptyLinesGiveWhatLinesLitWithNothingGive) {
  auto words = [](CcdModel& ccd) {
    ccd.electronics().dark_factor = 50;
    ccd.clear(0);
    ccd.open_shutter(kSecond);
    ccd.close_shutter(3 * kSecond);
    std::vector<uint16_t> out;
    platform::MicroTime t = 4 * kSecond;
    // Lines binned into an empty register and into one partly read, cells discarded and
    // converted in bits, lines moved past the register's end and whole frames at once.
    for (int round = 0; round < 40; ++round) {
      t += 3000 + 97 * round;
      ccd.parallel_shift(t, 1 + round % 5);
      ccd.serial_discard(round % 7 == 0 ? 600 : round * 137 % 541);
      for (int n = 0; n < 100 + 11 * round; ++n) out.push_back(ccd.convert(1 + round % 3));
      if (round % 9 == 4) ccd.parallel_shift(t + 50, 700);
    }
    return out;
  };
  const std::vector<uint16_t> expected = expect_capped_as_black(words);
  EXPECT_GT(*std::max_element(expected.begin(), expected.end()), 600);  // dark charge shows
}

// Runs of empty lines of any length, into a register partly read (its imaging cells
// uneven), give what as many lines lit with nothing give, whether they go in line by line
// or carried through the cells' charges in one pass.
TEST_F(CcdModelTest, RunsOfEmptyLinesIntoUnevenCellsGiveWhatLitLinesGive) {
  for (int run : {1, 2, 16, 17, 40, 300}) {
    SCOPED_TRACE(testing::Message() << run << " lines");
    auto words = [&](CcdModel& ccd) {
      ccd.electronics().dark_factor = 400;
      ccd.electronics().electrons_per_adu[0] = 0.25;  // a fraction of an electron shows
      ccd.clear(0);
      ccd.open_shutter(kSecond);
      ccd.close_shutter(kSecond + 10);
      std::vector<uint16_t> out;
      platform::MicroTime t = 2 * kSecond;
      for (int round = 0; round < 6; ++round) {
        t += 1500 + 313 * round;
        ccd.parallel_shift(t, 1 + round % 2);
        ccd.serial_discard(37 + 101 * round);  // cells of several charges, and empty ones
        ccd.parallel_shift(t + 700, run);
        for (int n = 0; n < 53 * round; ++n) out.push_back(ccd.convert(1));
      }
      for (int n = 0; n < CcdModel::kRegisterCells; ++n) out.push_back(ccd.convert(1));
      return out;
    };
    const std::vector<uint16_t> expected = expect_capped_as_black(words);
    EXPECT_GT(std::set<uint16_t>(expected.begin(), expected.end()).size(), 3u);  // uneven
  }
}

// Conversions whose words nobody sees move the register and the noise on as converting
// them does: whatever the binning, an odd or even count, few or many, the words after
// them are the same.
TEST_F(CcdModelTest, ConversionsUnseenLeaveWhatConversionsLeave) {
  struct Case {
    int binning;
    uint32_t before, unseen;  // conversions before (an odd number leaves a spare noise value)
  };
  for (Case c : {Case{1, 0, 1}, Case{1, 1, 1}, Case{2, 3, 40}, Case{1, 0, 129}, Case{3, 5, 100'000},
                 Case{600, 2, 7}, Case{2, 0, 300}, Case{1, 0, 500}, Case{1, 1, 4'000'001}}) {
    SCOPED_TRACE(testing::Message() << c.binning << " " << c.before << " " << c.unseen);
    auto after = [&](bool seen) {
      CcdModel ccd(1, head_);
      ccd.electronics().dark_factor = 1e4;
      ccd.clear(0);
      ccd.parallel_shift(kSecond, 3);
      for (uint32_t n = 0; n < c.before; ++n) ccd.convert(c.binning);
      if (seen) {
        for (uint32_t n = 0; n < c.unseen; ++n) ccd.convert(c.binning);
      } else {
        ccd.convert_unseen(c.binning, c.unseen);
      }
      ccd.parallel_shift(2 * kSecond, 1);
      std::vector<uint16_t> words;
      for (int n = 0; n < 600; ++n) words.push_back(ccd.convert(1));
      return words;
    };
    EXPECT_EQ(after(false), after(true));
  }
}

}  // namespace
}  // namespace sim
