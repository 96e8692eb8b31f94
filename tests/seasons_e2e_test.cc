// A simulated week through the real qx on the virtual clock at three sites and seasons,
// each night run by a season script (wait for dusk, both cameras every half hour until
// dawn): a mid-latitude site at the equinox (images only between the computed dusk and
// dawn, to the minute), Svalbard in December (the sun never comes up to the angle: images
// all week) and Tromso in June (no dusk at -12: no images, the wait goes on with its
// status lines until Ctrl-C breaks it). Nothing is filed while the sun is above the angle.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "astro/sun_times.h"
#include "platform/clock.h"
#include "tests/site_fixture.h"

namespace qx_test {
namespace {

namespace fs = std::filesystem;

constexpr int kCadence = 1800;  // seconds from one image pair to the next
constexpr int kImagesAWeek = 7 * 24 * 3600 / kCadence;
constexpr int kStatusInterval = 1800;

struct Season {
  const char* name;
  astro::Site place;
  double utc_offset;
  const char* start;  // station clock, the noon the week starts at
  int angle;
};

// The season: small binned images of both cameras, then the night's sequence on one
// line, half-hourly from dusk until dawn or `iterations` pairs.
std::string season_script(int angle, int iterations) {
  const std::string a = std::to_string(angle);
  const std::string pair = "sel 0 expose 1 rd wthd sel 1 expose 1 rd wthd";
  return "sel 0 type 1 scale 1000 roi 128 128 256 256 sb 4 pb 4 "
         "sel 1 type 1 scale 1000 roi 128 128 256 256 sb 4 pb 4\n"
         "dusk " +
         a + " do " + std::to_string(iterations) + " { dawn " + a + " " + pair + " sleep " +
         std::to_string(kCadence) + " }\n";
}
// Standard input while the season runs: a key waiting holds a script until a line comes,
// which is thrown away, after each of its two lines.
constexpr const char* kThrownAway = "\n\n";

// A UT instant on the station clock to the minute, as dusk prints it.
std::string station_minute(astro::UtSeconds t, double utc_offset) {
  const platform::CivilTime c = platform::to_civil((t + static_cast<int64_t>(utc_offset * 3600)) *
                                                   platform::kMicrosPerSecond);
  char text[32];
  std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d", c.year, c.month, c.day, c.hour,
                c.minute);
  return text;
}

// The station clock's date and time fields (DateRecord, TimeRecord) as a UT instant.
astro::UtSeconds ut_of_record(const std::string& bytes, size_t date_at, double utc_offset) {
  auto u8 = [&](size_t i) { return static_cast<uint8_t>(bytes[i]); };
  const int year = u8(date_at + 2) | (u8(date_at + 3) << 8);
  const size_t time_at = date_at + 6;
  const platform::MicroTime local = platform::from_civil(
      year, u8(date_at + 1), u8(date_at), u8(time_at), u8(time_at + 1), u8(time_at + 2));
  return local / platform::kMicrosPerSecond - static_cast<int64_t>(utc_offset * 3600);
}

// Whether local midnight lies between two instants: sleep ends there, and the status
// schedule starts again (so a pair or a status line comes early).
bool across_midnight(astro::UtSeconds a, astro::UtSeconds b, double utc_offset) {
  const int64_t offset = static_cast<int64_t>(utc_offset * 3600);
  auto day = [&](astro::UtSeconds t) { return (t + offset) / 86400; };
  return day(a) != day(b);
}

constexpr size_t kExpDateOffset = 90;  // MISC exp_date, in image headers and log records
constexpr size_t kMiscSize = 228;

class SeasonTest : public SiteTest {
 protected:
  void at(const Season& s) {
    season_ = s;
    char site[120];
    std::snprintf(site, sizeof site, "-interval 600 %d\n-site %.3f %.3f %.0f -utc_offset %g\n",
                  kStatusInterval, s.place.latitude, s.place.longitude, s.place.elevation,
                  s.utc_offset);
    write_file("FILES/QX_START.DAT", read_file(QX_SOURCE_DIR "/tools/demo/files/night.dat") + site);
    use_settings("sky.scene = test\ndisk.flush = 0\n", s.start);
  }
  astro::UtSeconds start_ut() const {
    return platform::parse_civil(season_.start).value() / platform::kMicrosPerSecond -
           static_cast<int64_t>(season_.utc_offset * 3600);
  }
  // Exposure start of every image, camera by camera, in time order.
  std::vector<astro::UtSeconds> image_times(const Files& files, int cam) const {
    std::vector<astro::UtSeconds> times;
    for (const auto& [path, bytes] : files) {
      if (!is_image(path) || path.find("CAM" + std::to_string(cam)) == std::string::npos) continue;
      times.push_back(ut_of_record(bytes, kExpDateOffset, season_.utc_offset));
    }
    std::sort(times.begin(), times.end());
    return times;
  }
  void expect_all_in_the_dark(const std::vector<astro::UtSeconds>& times) const {
    for (astro::UtSeconds t : times)
      EXPECT_LE(astro::sun_position(season_.place, t).altitude, season_.angle) << "image at " << t;
  }
  Season season_{};
};

TEST_F(SeasonTest, EquinoxImagesOnlyBetweenDuskAndDawnToTheMinute) {
  const Season s{"boulder", {40.0, -105.27, 1650}, -7, "2026-03-18 12:00:00", -12};
  at(s);
  write_file("SCRIPTS/season", season_script(s.angle, 32767));
  // Each night ends at dawn back at the prompt, where the next night's line waits.
  std::string input = kThrownAway;
  for (int night = 1; night < 7; ++night) input += std::string("xeq season\n") + kThrownAway;
  const RunResult r = run_piped("qx", {"-X", "season"}, input + "stop\n", env(), 280);
  ASSERT_EQ(r.status, 255) << r.out.substr(0, 2000);
  const Files files = station_files();
  expect_whole(files);

  std::vector<astro::Night> nights;
  for (int day = 0; day < 7; ++day)
    nights.push_back(astro::night_after(s.place, s.angle, start_ut() + day * 86400));
  const std::string& log = files.at("LOG/QX_CMND.LOG");
  std::string figures;
  for (int cam = 0; cam < 2; ++cam) {
    const std::vector<astro::UtSeconds> times = image_times(files, cam);
    expect_all_in_the_dark(times);
    size_t i = 0;
    for (const astro::Night& night : nights) {
      ASSERT_TRUE(night.dusk && night.dawn);
      std::vector<astro::UtSeconds> tonight;
      for (; i < times.size() && times[i] < *night.dawn + 86400 / 2; ++i)
        tonight.push_back(times[i]);
      ASSERT_FALSE(tonight.empty());
      // The first within a minute after dusk, then every half hour, the last within a
      // half hour of dawn and before it.
      EXPECT_GE(tonight.front(), *night.dusk);
      EXPECT_LE(tonight.front(), *night.dusk + 60);
      for (size_t k = 1; k < tonight.size(); ++k) {
        if (!across_midnight(tonight[k - 1], tonight[k], s.utc_offset)) {
          EXPECT_GE(tonight[k] - tonight[k - 1], kCadence);
        }
        EXPECT_LE(tonight[k] - tonight[k - 1], kCadence + 30);
      }
      EXPECT_LT(tonight.back(), *night.dawn);
      EXPECT_GT(tonight.back(), *night.dawn - kCadence - 60);
      if (cam == 0) {
        char figure[64];
        std::snprintf(figure, sizeof figure, "%zu/%.1fh ", tonight.size(),
                      (*night.dawn - *night.dusk) / 3600.0);
        figures += figure;
        // Each night's wait said when it would end.
        const std::string expected =
            "dusk -12: waiting until " + station_minute(*night.dusk, s.utc_offset);
        EXPECT_NE(log.find(expected), std::string::npos) << expected;
      }
    }
    EXPECT_EQ(i, times.size()) << "images after the last night";
  }
  RecordProperty("images_per_night_against_dark_hours", figures);
}

TEST_F(SeasonTest, PolarNightImagesAllWeek) {
  const Season s{"svalbard", {78.148, 16.043, 520}, 1, "2026-12-18 12:00:00", -10};
  at(s);
  write_file("SCRIPTS/season", season_script(s.angle, kImagesAWeek));
  const RunResult r =
      run_piped("qx", {"-X", "season"}, std::string(kThrownAway) + "stop\n", env(), 280);
  ASSERT_EQ(r.status, 255) << r.out.substr(0, 2000);
  const Files files = station_files();
  expect_whole(files);
  const std::string& log = files.at("LOG/QX_CMND.LOG");
  EXPECT_EQ(log.find("dusk -10: waiting"), std::string::npos) << "dark already: no wait";
  EXPECT_EQ(log.find("sequence ended"), std::string::npos) << "no dawn";
  for (int cam = 0; cam < 2; ++cam) {
    const std::vector<astro::UtSeconds> times = image_times(files, cam);
    ASSERT_EQ(times.size(), size_t{kImagesAWeek});
    expect_all_in_the_dark(times);
    EXPECT_LE(times.front(), start_ut() + 60);
    for (size_t k = 1; k < times.size(); ++k)
      EXPECT_LE(times[k] - times[k - 1], kCadence + 30) << k;
  }
  RecordProperty("images_per_camera", std::to_string(kImagesAWeek));
}

// The midnight sun: dusk at -12 is weeks away; the station waits with its housekeeping
// going on (a status line and both cameras' records every half hour), files nothing, and
// Ctrl-C breaks the wait back to the prompt.
TEST_F(SeasonTest, MidnightSunWaitsAllWeekUntilCtrlC) {
  const Season s{"tromso", {69.65, 18.96, 100}, 2, "2026-06-18 12:00:00", -12};
  at(s);
  write_file("SCRIPTS/season", season_script(s.angle, 32767));
  PtySession station("qx", {"-X", "season"}, env());
  const astro::UtSeconds dusk =
      astro::next_sun_crossing(s.place, s.angle, true, start_ut(), 400 * 86400).value();
  ASSERT_TRUE(station.wait_for("dusk -12: waiting until " + station_minute(dusk, s.utc_offset), 60))
      << station.screen().substr(0, 3000);
  // A week on the machine clock, as the temperature log's last record tells.
  const std::string temperature_log = scratch() + "LOG/QX_TEMP.LOG";
  for (int polls = 0;; ++polls) {
    const std::string records = read_file(temperature_log);
    if (records.size() >= kMiscSize &&
        ut_of_record(records, records.size() / kMiscSize * kMiscSize - kMiscSize + kExpDateOffset,
                     s.utc_offset) >= start_ut() + 7 * 86400)
      break;
    ASSERT_LT(polls, 2400) << "a week takes too long";
    station.wait_exit(0.1);
  }
  station.type("\x03");
  ASSERT_TRUE(station.wait_for("\n*"));
  station.type("stop\r");
  EXPECT_EQ(station.wait_exit(), 255);

  const Files files = station_files();
  expect_whole(files);
  for (const auto& [path, bytes] : files) EXPECT_FALSE(is_image(path)) << path;
  // Both cameras' records every half hour, the whole week through.
  const std::string& records = files.at("LOG/QX_TEMP.LOG");
  std::vector<astro::UtSeconds> times;
  for (size_t at = 0; at + kMiscSize <= records.size(); at += 2 * kMiscSize)
    times.push_back(ut_of_record(records, at + kExpDateOffset, s.utc_offset));
  ASSERT_GE(times.size(), size_t{7 * 48});
  for (size_t k = 1; k < times.size(); ++k) {
    if (!across_midnight(times[k - 1], times[k], s.utc_offset)) {
      EXPECT_GE(times[k] - times[k - 1], kStatusInterval - 2) << k;
    }
    EXPECT_LE(times[k] - times[k - 1], kStatusInterval + 2) << k;
  }
}

// The demo's season script as the service runs it (standard input empty) from the demo
// station's startup file, in the last minutes of a night: images until dawn, the night's
// products after each pair (qxfile found on the PATH), then the end of the input ends qx
// normally.
TEST_F(SeasonTest, DemoSeasonAsTheServiceRunsItEndsAtDawn) {
  const astro::Site demo_site{69.65, 18.96, 100};  // the demo startup file's -site
  const astro::UtSeconds dawn =
      astro::night_after(demo_site, -12, 1773921600).dawn.value();  // 2026-03-19 12:00
  const astro::UtSeconds start = dawn - 20 * 60;
  const platform::CivilTime c = platform::to_civil(start * platform::kMicrosPerSecond);
  char clock[40];
  std::snprintf(clock, sizeof clock, "%04d-%02d-%02d %02d:%02d:%02d", c.year, c.month, c.day,
                c.hour, c.minute, c.second);
  write_file("FILES/QX_START.DAT", read_file(QX_SOURCE_DIR "/tools/demo/files/QX_START.DAT"));
  write_file("SCRIPTS/season", read_file(QX_SOURCE_DIR "/tools/demo/scripts/season"));
  use_settings(
      read_file(QX_SOURCE_DIR "/tools/demo/files/sim.txt") + "sky.scene = test\ndisk.flush = 0\n",
      clock);
  Environment e = env();
  e.vars["PATH"] = std::string(QX_BUILD_DIR) + ":/usr/bin:/bin";
  const RunResult r = run_piped("qx", {"-X", "season"}, "", e, 120);
  ASSERT_EQ(r.status, 255) << r.out.substr(r.out.size() > 3000 ? r.out.size() - 3000 : 0) << r.err;
  EXPECT_EQ(r.err, "");
  const Files files = station_files();
  EXPECT_NE(files.at("LOG/QX_CMND.LOG").find("dawn -12: the sun is at "), std::string::npos);
  int images[2] = {};
  for (const auto& [path, bytes] : files) {
    if (!is_image(path)) continue;
    const astro::UtSeconds t = ut_of_record(bytes, kExpDateOffset, 0);
    EXPECT_LT(t, dawn) << path;
    EXPECT_GE(t, start) << path;
    ++images[path.find("CAM1/FILT1") != std::string::npos ? 1 : 0];
    EXPECT_TRUE(path.find("AURORAL/CAM0/FILT2/A") != std::string::npos ||
                path.find("AURORAL/CAM1/FILT1/A") != std::string::npos)
        << path;
  }
  // About a pair a minute for the 20 minutes left of the night.
  EXPECT_GE(images[0], 18);
  EXPECT_LE(images[0], 23);
  EXPECT_EQ(images[1], images[0]);
  EXPECT_FALSE(read_file(scratch() + "night/keogram-cam0-filt2-auroral.png").empty());
  // The night's products after the last pair: every image of the night in the summary.
  const std::string summary = read_file(scratch() + "night/summary.csv");
  EXPECT_EQ(std::count(summary.begin(), summary.end(), '\n'), 1 + images[0] + images[1]);
  EXPECT_NE(read_file(scratch() + "night/index.html").find("Site 69.650 N 18.960 E"),
            std::string::npos);
}

}  // namespace
}  // namespace qx_test
