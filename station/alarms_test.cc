// The alarm conditions: when each starts and ends, the time it keeps, and the thresholds
// (0 turning an alarm off).
#include "station/alarms.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace station {
namespace {

constexpr astro::UtSeconds kStart = 1'773'600'000;  // the station's start

AlarmInputs quiet_station(astro::UtSeconds now) {
  AlarmInputs in;
  in.now = now;
  in.started = kStart;
  for (auto& cam : in.cameras) {
    cam.enabled = true;
    cam.ccd_degrees = -30;
  }
  in.free_mb = 5000;
  in.sun_altitude = 10;  // daylight
  return in;
}

std::vector<std::string> kinds(const AlarmBook& book) {
  std::vector<std::string> names;
  for (const Alarm& a : book.active())
    names.push_back(std::string(alarm_name(a.kind)) +
                    (a.subject >= 0 ? std::to_string(a.subject) : ""));
  return names;
}

struct Condition {
  const char* name;
  void (*make)(AlarmInputs&);
  const char* alarm;  // kind and camera, as kinds() names it
};

// Each condition alone, an hour after the start.
const Condition kConditions[] = {
    {"board silent 3 in a row", [](AlarmInputs& in) { in.cameras[1].silent_in_row = 3; },
     "board_silent1"},
    {"readout failed", [](AlarmInputs& in) { in.cameras[0].failed_readout = "overflow"; },
     "readout_failed0"},
    {"ccd at the limit", [](AlarmInputs& in) { in.cameras[0].ccd_degrees = -20; }, "ccd_warm0"},
    {"disk below the floor", [](AlarmInputs& in) { in.free_mb = 99; }, "disk_low"},
    {"command log", [](AlarmInputs& in) { in.log_failing[0] = true; }, "log_unwritable0"},
    {"temperature log", [](AlarmInputs& in) { in.log_failing[1] = true; }, "log_unwritable1"},
};

TEST(AlarmBookTest, EachConditionStartsWithItsTimeAndEndsWhenItClears) {
  for (const Condition& c : kConditions) {
    AlarmBook book;
    const astro::UtSeconds t = kStart + 3600;
    EXPECT_FALSE(book.update(quiet_station(t), AlarmThresholds{})) << c.name;
    AlarmInputs in = quiet_station(t + 5);
    c.make(in);
    EXPECT_TRUE(book.update(in, AlarmThresholds{})) << c.name;
    EXPECT_THAT(kinds(book), testing::ElementsAre(c.alarm)) << c.name;
    EXPECT_EQ(book.active()[0].since, t + 5) << c.name;
    EXPECT_FALSE(book.active()[0].text.empty()) << c.name;
    // Still on later: no change, the same start.
    in.now = t + 100;
    EXPECT_FALSE(book.update(in, AlarmThresholds{})) << c.name;
    EXPECT_EQ(book.active()[0].since, t + 5) << c.name;
    EXPECT_TRUE(book.update(quiet_station(t + 200), AlarmThresholds{})) << c.name;
    EXPECT_TRUE(book.active().empty()) << c.name;
  }
}

TEST(AlarmBookTest, ThresholdsAndDisabledCameras) {
  AlarmInputs in = quiet_station(kStart + 3600);
  in.cameras[0].silent_in_row = 2;  // below 3
  in.cameras[1].silent_in_row = 9;
  in.cameras[1].enabled = false;      // opmode took it out
  in.free_mb = 100;                   // at the floor, not below
  in.cameras[0].ccd_degrees = -20.1;  // below
  AlarmBook book;
  EXPECT_FALSE(book.update(in, AlarmThresholds{}));
  EXPECT_TRUE(book.active().empty());

  AlarmThresholds off;
  off.board_exchanges = off.ccd_minutes = off.disk_mb = off.image_minutes = 0;
  in = quiet_station(kStart + 3600);
  in.cameras[0].silent_in_row = 50;
  in.cameras[0].ccd_degrees = 10;
  in.free_mb = 1;
  in.sun_altitude = -30;
  EXPECT_FALSE(book.update(in, off));
  EXPECT_TRUE(book.active().empty());
}

TEST(AlarmBookTest, WarmCcdOnlyOnceTheCoolerHasHadItsTime) {
  AlarmInputs in = quiet_station(kStart + 29 * 60);
  in.cameras[0].ccd_degrees = 5;
  AlarmBook book;
  book.update(in, AlarmThresholds{});
  EXPECT_TRUE(book.active().empty());
  in.now = kStart + 30 * 60;
  EXPECT_TRUE(book.update(in, AlarmThresholds{}));
  EXPECT_THAT(kinds(book), testing::ElementsAre("ccd_warm0"));
  // Never sampled (no temperature log): nothing to judge.
  in.cameras[0].ccd_degrees.reset();
  book.update(in, AlarmThresholds{});
  EXPECT_TRUE(book.active().empty());
}

// No image for 10 minutes while the sun is below -12 degrees: counted from the later of
// the last image and the sun going down (the start, when it was already down).
TEST(AlarmBookTest, NoImagesCountsFromDuskOrTheLastImage) {
  AlarmBook book;
  AlarmInputs in = quiet_station(kStart);
  in.sun_altitude = -5;
  book.update(in, AlarmThresholds{});
  in.now = kStart + 3600;
  in.sun_altitude = -12.5;  // dusk at -12 passed just now
  book.update(in, AlarmThresholds{});
  in.now += 9 * 60 + 59;
  EXPECT_FALSE(book.update(in, AlarmThresholds{}));
  in.now += 1;
  EXPECT_TRUE(book.update(in, AlarmThresholds{}));
  EXPECT_THAT(kinds(book), testing::ElementsAre("no_images"));
  EXPECT_EQ(book.active()[0].since, kStart + 3600 + 600);
  in.last_image = in.now;  // an image ends it, and the count starts again from it
  EXPECT_TRUE(book.update(in, AlarmThresholds{}));
  in.now += 9 * 60;
  EXPECT_FALSE(book.update(in, AlarmThresholds{}));
  in.now += 60;
  EXPECT_TRUE(book.update(in, AlarmThresholds{}));
  in.sun_altitude = -11;  // dawn: no more alarm
  EXPECT_TRUE(book.update(in, AlarmThresholds{}));
  EXPECT_TRUE(book.active().empty());
  // Without a site the sun is unknown: never.
  in.sun_altitude.reset();
  in.now += 86400;
  EXPECT_FALSE(book.update(in, AlarmThresholds{}));
}

// After a step of the clock the station moves the kept times with it: the minutes counted
// are those that passed, whichever way it stepped.
TEST(AlarmBookTest, AStepOfTheClockMovesTheTimesCountedFrom) {
  for (astro::UtSeconds step : {-86400, -600, 3600}) {
    SCOPED_TRACE(step);
    AlarmBook book;
    AlarmInputs in = quiet_station(kStart + 3600);
    in.sun_altitude = -20;
    in.cameras[0].silent_in_row = 3;  // an alarm on, whose start moves too
    book.update(in, AlarmThresholds{});
    in.last_image = in.now + 60;
    in.now += 60;
    book.update(in, AlarmThresholds{});
    book.shift(step);
    in.now += step;
    in.started += step;
    *in.last_image += step;
    in.now += 9 * 60 + 59;
    EXPECT_FALSE(book.update(in, AlarmThresholds{}));
    in.now += 1;
    EXPECT_TRUE(book.update(in, AlarmThresholds{}));
    EXPECT_THAT(kinds(book), testing::ElementsAre("board_silent0", "no_images"));
    EXPECT_EQ(book.active()[0].since, kStart + 3600 + step);
    EXPECT_EQ(book.active()[1].since, *in.last_image + 600);
  }
}

}  // namespace
}  // namespace station
