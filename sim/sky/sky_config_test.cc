// Tests of the sky's QX_SIM keys and of what each camera's wheel lets through.
#include "sim/sky/sky_config.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace sim {
namespace {

// The sky settings live in one object shared by the whole process, so each test goes through
// configure() to set them and TearDown puts the defaults back; otherwise one test's seed, site or
// filters would carry over into the next.
class SkyConfigTest : public ::testing::Test {
 protected:
  void TearDown() override {
    platform::Settings defaults;
    configure_sky(defaults);
  }
  std::optional<std::string> configure(const std::string& text) {
    platform::Settings settings;
    settings.load_text(text, "sky.sim");
    configure_sky(settings);
    // The check comes last because configure_sky records bad values in the settings while it reads
    // them.
    return settings.check();
  }
};

TEST_F(SkyConfigTest, DefaultsAndKeys) {
  EXPECT_EQ(configure(""), std::nullopt);
  EXPECT_EQ(sky().options(), SkyOptions{});
  const FilterBand defaults[] = {FilterBand::kClear, FilterBand::kGreen, FilterBand::kRed,
                                 FilterBand::kBlue, FilterBand::kDark};
  for (int camera : {0, 1})
    for (int p = 0; p < kFilterPositions; ++p) EXPECT_EQ(filter_band(camera, p), defaults[p]);
  // A turning wheel is dark although no position was set to it.
  EXPECT_EQ(filter_band(0, -1), FilterBand::kDark);

  EXPECT_EQ(configure("sky.seed = 0x1234\nsky.aurora = 0\nsky.filter.1.0 = green\n"
                      "sky.filter.0.4 = red\n"),
            std::nullopt);
  // Comparing whole options also shows that the place stays empty when only the seed and aurora
  // keys are given.
  EXPECT_EQ(sky().options(), (SkyOptions{0x1234, false, std::nullopt}));
  EXPECT_EQ(filter_band(1, 0), FilterBand::kGreen);
  // Position 0 was changed on camera 1 only, so camera 0 must keep its default: the wheels are
  // separate.
  EXPECT_EQ(filter_band(0, 0), FilterBand::kClear);
  EXPECT_EQ(filter_band(0, 4), FilterBand::kRed);

  EXPECT_EQ(configure("sky.site = 78.148 16.043 520\nsky.utc_offset = 1\n"), std::nullopt);
  EXPECT_EQ(sky().options().place, (SkyPlace{astro::Site{78.148, 16.043, 520}, 1}));
  // Neither the offset nor the elevation is given this time, so both must return to 0 instead of
  // keeping the 1 and 520 of the call before.
  EXPECT_EQ(configure("sky.site = -69.0 -39.5\n"), std::nullopt);
  EXPECT_EQ(sky().options().place, (SkyPlace{astro::Site{-69.0, -39.5, 0}, 0}));
}

TEST_F(SkyConfigTest, BadValuesAndUnknownKeysNameTheLine) {
  struct Case {
    const char* text;
    const char* message;
  };
  for (Case c :
       {Case{"sky.filter.0.2 = purple", "bad value 'purple' for sky.filter.0.2"},
        Case{"sky.aurora = 2", "bad value '2' for sky.aurora"},
        Case{"sky.seed = -1", "bad value '-1' for sky.seed"},
        Case{"sky.filter.2.0 = red", "unknown key 'sky.filter.2.0'"},
        Case{"sky.filter.0.5 = red", "unknown key 'sky.filter.0.5'"},
        Case{"sky.site = 91 16", "sky.site"}, Case{"sky.site = 78.1", "sky.site"},
        Case{"sky.site = 78,1 16", "sky.site"}, Case{"sky.utc_offset = one", "sky.utc_offset"}}) {
    auto problem = configure(std::string("# sky\n") + c.text + "\n");
    ASSERT_TRUE(problem) << c.text;
    EXPECT_NE(problem->find("line 2: "), std::string::npos) << *problem;
    EXPECT_NE(problem->find(c.message), std::string::npos) << *problem;
  }
}

TEST_F(SkyConfigTest, CameraSeesThroughTheFilterAtTheWheelPosition) {
  // Only camera 1 gets the dark filter at position 2, so a mix-up of the two cameras would let red
  // light through below.
  ASSERT_EQ(configure("sky.filter.1.2 = dark\n"), std::nullopt);
  platform::MicroTime t = platform::from_civil(2027, 2, 14, 23, 30, 0);
  std::vector<float> through_wheel(kCcdPixels), direct(kCcdPixels);
  render_camera_sky(t, 0, 1, through_wheel.data());
  sky().render(t, FilterBand::kGreen, 0, direct.data());
  // Exact equality is right here, since both calls go to the same scene with the same time, band
  // and camera.
  EXPECT_EQ(through_wheel, direct);
  auto blank = [&] {
    return std::all_of(through_wheel.begin(), through_wheel.end(),
                       [](float v) { return v == 0.0f; });
  };
  // The buffer still holds the green picture, so the zeros have to be written by this call.
  render_camera_sky(t, 1, 2, through_wheel.data());  // red on camera 0, dark on camera 1
  EXPECT_TRUE(blank());
  render_camera_sky(t, 0, -1, through_wheel.data());  // turning
  EXPECT_TRUE(blank());
}

}  // namespace
}  // namespace sim
