// Keograms of a short simulated night: the lines through the zenith, the time-linear
// axis with its gaps left dark and marked, ticks with the date at midnight and no two
// labels touching, the night chosen by the headers' times and not the file names, the
// colour keogram with each channel stretched on its own, and the ewogram below.
#include "qxfile/keogram.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "qxfile/commands.h"
#include "qxfile/keogram_sets.h"
#include "tests/png_reader.h"
#include "tests/station_image_files.h"
#include "tests/temp_dir.h"

namespace qxfile {
namespace {

namespace fs = std::filesystem;

// 40 images divide the 480 pixels of the default time axis evenly, which gives columns of 12
// pixels at known places.
constexpr int kImages = 40;
constexpr int kStepMinutes = 12;  // 21:00 on March 31st to 04:48 on April 1st
// A minute in hundredths of a second, the unit of the starts and intervals.
constexpr int64_t kMinute = 60 * 100;

// Reads from the beginning each time, so the text also holds the messages of earlier runs in the
// same test. The character is kept in an int so that EOF differs from a byte of 255.
std::string read_stream(FILE* f) {
  std::rewind(f);
  std::string text;
  for (int c; (c = std::fgetc(f)) != EOF;) text += char(c);
  return text;
}

TEST(SkyLineTest, RunsThroughTheZenithNorthToSouthAndEastToWest) {
  struct Case {
    int16_t bin, corg, rorg, cols, rows;
    int zenith_line, zenith_pixel;
  };
  // A full frame has its centre at 256 divided by the binning: 256, 128 and 64. The last case
  // shows that the origin of the region counts too, and in which direction along each axis.
  const Case cases[] = {
      {1, 0, 0, 512, 512, 256, 256},
      {2, 0, 0, 512, 512, 128, 128},
      {4, 0, 0, 512, 512, 64, 64},
      // A region off the centre: lines 512 - 100 - 300 = 112 on, pixels from 50.
      {2, 100, 50, 300, 400, 72, 103},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.bin);
    qx_test::ImageSpec spec = qx_test::auroral_image(1);
    spec.exp.sbin = spec.exp.pbin = c.bin;
    spec.exp.corg = c.corg, spec.exp.rorg = c.rorg, spec.exp.cols = c.cols, spec.exp.rows = c.rows;
    // The count tells where it was read: a step of one pixel changes it by 100, a step of one line
    // by 1. A swapped axis or a line beside the zenith therefore fails the comparisons below.
    spec.pattern = [](int line, int pixel) { return static_cast<uint16_t>(pixel * 100 + line); };
    StationImage image = *parse_station_image(qx_test::raw_image_file(spec)).image;
    Zenith z = zenith_of(image);
    EXPECT_EQ(z.line, c.zenith_line);
    EXPECT_EQ(z.pixel, c.zenith_pixel);
    SkyLine ns = sky_line(image, 77, SkyAxis::kNorthSouth);
    // The whole line is wanted, from edge to edge, and not only the part around the zenith.
    ASSERT_EQ(ns.counts.size(), size_t(image.lines));
    for (int line = 0; line < image.lines; ++line)
      ASSERT_EQ(ns.counts[line], c.zenith_pixel * 100 + line);
    EXPECT_EQ(ns.zenith, c.zenith_line);
    SkyLine ew = sky_line(image, 77, SkyAxis::kEastWest);
    ASSERT_EQ(ew.counts.size(), size_t(image.width));
    for (int pixel = 0; pixel < image.width; ++pixel)
      ASSERT_EQ(ew.counts[pixel], pixel * 100 + c.zenith_line);
    // The start is passed through as given; 77 has nothing to do with the date in the image's
    // header.
    EXPECT_EQ(ns.start, 77);
    EXPECT_EQ(ns.ceiling, 16383);
  }
}

TEST(TimeGridTest, OneColumnPerCadenceAndEachImageInTheNearest) {
  // One a minute with a second or two of jitter, and a 20-minute hole.
  std::vector<int64_t> starts;
  // The offsets run 0, 1.5 and 3 seconds, so the steps between images are 61.5, 61.5 and 57
  // seconds in turn. The cadence expected is 61.5 seconds: the one long step over the hole must
  // not move it.
  for (int i = 0; i < 60; ++i)
    if (i < 20 || i >= 40) starts.push_back(i * kMinute + (i % 3) * 150);
  EXPECT_EQ(sampling_cadence(starts), kMinute + 150);
  // With a column a minute, the span from minute 0 to minute 59 gives 60 columns, hole included,
  // and 480 / 60 = 8 pixels for each.
  TimeGrid grid = time_grid(starts, kMinute, 480);
  EXPECT_EQ(grid.columns, 60);
  EXPECT_EQ(grid.column_width, 8);
  for (int64_t t : starts) EXPECT_EQ(grid.column_of(t), int(t / kMinute)) << t;
  // A night far finer than the picture can hold is widened to fit.
  TimeGrid fine = time_grid({0, 24 * 60 * kMinute}, 100, 480);
  // A day at one second a column would need 86400 columns; the grid must take a longer interval
  // instead.
  EXPECT_LE(fine.columns, kMostColumns);
  // One image with no interval given still has to yield a grid that can be drawn.
  EXPECT_EQ(time_grid({5 * kMinute}, 0, 480).columns, 1);
}

TEST(GridTicksTest, LabelsNeverTouchAndMidnightGetsTheDate) {
  const int64_t evening = int64_t{20553} * 86400 * 100 + 21 * 60 * kMinute;  // 2026-04-10 21:00
  struct Case {
    const char* run;
    int64_t span, interval;
    int min_width;
  };
  // The runs go from roomy to crowded: ten hours at a minute on a wide axis, then the same night
  // on a narrow one where the labels compete for space, a span without midnight, and one longer
  // than a day.
  const Case cases[] = {
      {"a night at a minute", 10 * 60 * kMinute, kMinute, 480},
      {"a night squeezed", 10 * 60 * kMinute, 5 * kMinute, 100},
      {"an hour", 60 * kMinute, kMinute, 480},
      {"a day and a half", 36 * 60 * kMinute, 10 * kMinute, 480},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.run);
    TimeGrid grid = time_grid({evening, evening + c.span}, c.interval, c.min_width);
    std::vector<GridTick> ticks = grid_ticks(grid, kAxisMargin, 4);
    std::vector<std::pair<int, int>> labels;
    bool midnight_dated = false;
    for (const GridTick& t : ticks) {
      if (t.midnight && t.label == "2026-04-11") midnight_dated = true;
      // Ticks that had no room for a label stay in the list with an empty one.
      if (t.label.empty()) continue;
      int from = t.label_x, to = t.label_x + Canvas::text_width(t.label);
      // A label may reach into the margins beside the axis but not past them. The margins are
      // those handed to grid_ticks: kAxisMargin on the left and 4 pixels on the right.
      EXPECT_GE(from, -kAxisMargin) << t.label;
      EXPECT_LE(to, grid.width() + 4) << t.label;
      // Compares with each label before it, on either side, so the check does not depend on the
      // order in which the ticks come.
      for (auto [a, b] : labels)
        EXPECT_TRUE(to + kLabelGap <= a || b + kLabelGap <= from) << t.label;
      labels.push_back({from, to});
    }
    // Without this a grid that drops all its labels would pass.
    EXPECT_FALSE(labels.empty());
    // The runs start at 21:00, so only those longer than three hours go past midnight; the
    // hour-long one has no date to show.
    if (c.span > 3 * 60 * kMinute) {
      EXPECT_TRUE(midnight_dated) << "the date stands at midnight";
    }
  }
}

class KeogramTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Temporary files take the place of the streams, so that the tests can read the messages back.
    // They vanish when TearDown closes them.
    io_.out = std::tmpfile();
    io_.err = std::tmpfile();
  }
  void TearDown() override {
    std::fclose(io_.out);
    std::fclose(io_.err);
  }
  void write_night(
      int first_minute, bool (*taken)(int) = [](int) { return true; }) {
    // Image i is taken kStepMinutes * i after the first minute. Those refused by `taken` are not
    // written and use up no sequence number, which makes a gap in time but none in the numbering.
    for (int i = 0; i < kImages; ++i)
      if (taken(i))
        qx_test::write_station_image(root_.string(),
                                     qx_test::night_image(i, first_minute, kStepMinutes),
                                     sequence_++, i % 3 == 0);
  }
  // Fills in the output and, if none is given, the input directory, so a test sets only the
  // options it is about.
  int keogram(KeogramOptions options) {
    options.output = (root_ / "keogram.png").string();
    if (options.inputs.empty()) options.inputs = {root_.string()};
    return run_keogram(options, io_);
  }
  // Reads the file anew at each call, so it shows the latest run. Call it only after a run that
  // wrote a picture, as the result is dereferenced unchecked.
  qx_test::RgbPicture picture() { return *qx_test::read_png((root_ / "keogram.png").string()); }

  qx_test::TempDir temp_{"qxfile-keogram"};
  // Must stay below temp_: members are initialised in the order of their declaration, and this one
  // is taken from it.
  fs::path root_ = temp_.path();
  int sequence_ = 0;
  Io io_;
};

// The values of the full night of 40 images: 12 pixels a column. A test with fewer images has
// wider ones.
constexpr int kColumn = 480 / kImages;  // pixels a column
constexpr int kGapsTop = 256 + 2;       // the gap marks' row below the panel

TEST_F(KeogramTest, ColumnsFollowTimeAndAGapStaysDarkAndMarked) {
  // Leaves out images 10 to 14, which were due from 23:00 to 23:48, so five columns inside the
  // night stay empty.
  write_night(21 * 60, [](int i) { return i < 10 || i >= 15; });
  ASSERT_EQ(keogram({}), 0) << read_stream(io_.err);
  qx_test::RgbPicture k = picture();
  ASSERT_EQ(k.width, kAxisMargin + kImages * kColumn + 4);
  for (int i = 0; i < kImages; ++i) {
    SCOPED_TRACE(i);
    // Samples the middle of the column, at the line where this image has its arc.
    int x = kAxisMargin + i * kColumn + kColumn / 2, arc = qx_test::arc_line(i);
    bool gap = i >= 10 && i < 15;
    if (gap) {
      EXPECT_EQ(k.at(x, arc)[0], 0) << "a gap is dark";
      EXPECT_EQ(k.at(x, kGapsTop), (std::array<uint8_t, 3>{255, 96, 0})) << "and marked";
    } else {
      EXPECT_EQ(k.at(x, arc)[0], 255);
      // Eight lines to either side the sky is dark again, so the white at the arc comes from this
      // image's own arc and not from a column that is white throughout.
      EXPECT_LT(k.at(x, arc - 8)[0], 32);
      EXPECT_LT(k.at(x, arc + 8)[0], 32);
      EXPECT_EQ(k.at(x, kGapsTop)[0], 0) << "no mark under an image";
    }
  }
  // N at the top of the margin, S at the bottom, the zenith marked at line 128.
  auto inked = [&](int y0, int y1) {
    // Stops 4 pixels short of the panel, where the zenith's tick begins, so only the letters count
    // as ink.
    for (int y = y0; y < y1; ++y)
      for (int x = 0; x < kAxisMargin - 4; ++x)
        if (k.at(x, y)[0] > 128) return true;
    return false;
  };
  EXPECT_TRUE(inked(0, 7));
  EXPECT_TRUE(inked(256 - 7, 256));
  EXPECT_TRUE(inked(124, 132));
  // Between the letters the margin is empty, so the checks above cannot pass on a margin that is
  // filled from top to bottom.
  EXPECT_FALSE(inked(40, 100));
  EXPECT_GT(k.at(kAxisMargin - 3, 128)[0], 128) << "the zenith's tick";
}

TEST_F(KeogramTest, TheNightComesFromTheHeadersNotTheNames) {
  // A month later the same days of the month: the names alike, the nights not.
  write_night(21 * 60);
  // Five images on May 31st, from 21:00 to 21:48, make up the newest night, the one drawn when no
  // night is asked for.
  for (int i = 0; i < 5; ++i) {
    qx_test::ImageSpec later = qx_test::night_image(i, 21 * 60, kStepMinutes);
    later.misc.exp_date.month = 5;  // 2026-05-31 21:00...
    qx_test::write_station_image(root_.string(), later, 500 + i, false);
  }
  // Which image is in the first column: its arc is white there.
  auto first_image = [&](int image) {
    qx_test::RgbPicture k = picture();
    return k.at(kAxisMargin + 1, qx_test::arc_line(image))[0] == 255 &&
           k.at(kAxisMargin + kColumn + 1, qx_test::arc_line(image))[0] == 255;
  };
  ASSERT_EQ(keogram({}), 0) << read_stream(io_.err);
  EXPECT_TRUE(first_image(0)) << "the newest night: five images, 96 pixels each";
  // The next column, 96 pixels on, holds the next image.
  EXPECT_EQ(picture().at(kAxisMargin + 96 + 1, qx_test::arc_line(1))[0], 255);
  KeogramOptions march;
  march.product.span.night = "2026-03-31";
  ASSERT_EQ(keogram(march), 0) << read_stream(io_.err);
  // With the 40 images of March the columns are 12 pixels again, so the second one already holds
  // image 1.
  EXPECT_EQ(picture().at(kAxisMargin + kColumn + 1, qx_test::arc_line(1))[0], 255);
  // The times belong to the night asked for and may run past midnight: the images go from number
  // 10 at 23:00 to number 19 at 00:48 on April 1st.
  march.product.span.from = "23:00";
  march.product.span.to = "01:00";
  ASSERT_EQ(keogram(march), 0) << read_stream(io_.err);
  EXPECT_TRUE(first_image(10)) << "23:00 to 00:48: ten images from the tenth";
  KeogramOptions empty;
  // The images taken after midnight on April 1st belong to the night of March 31st, so this night
  // has none although files carry its date.
  empty.product.span.night = "2026-04-01";
  EXPECT_EQ(keogram(empty), 1);
  EXPECT_NE(read_stream(io_.err).find("no images to draw"), std::string::npos);
  KeogramOptions bad;
  // There is no month 13. A night that cannot be read gives 2, while a valid one without images
  // gives 1.
  bad.product.span.night = "2026-13-01";
  EXPECT_EQ(keogram(bad), 2);
}

TEST_F(KeogramTest, OneKindOfImageAtATime) {
  write_night(21 * 60);
  qx_test::ImageSpec other = qx_test::night_image(5, 21 * 60, kStepMinutes);
  // Same time, filter and type as image 5, so only the camera sets it apart.
  other.misc.cam_no = 1;
  qx_test::write_station_image(root_.string(), other, 0, false);
  EXPECT_EQ(keogram({}), 1);
  // The message counts each kind in order of camera, so the user can see which choice leaves what.
  EXPECT_NE(read_stream(io_.err).find("images of several kinds (camera 0 filter 2 type 1: 40, "
                                      "camera 1 filter 2 type 1: 1); choose with --camera"),
            std::string::npos);
  // A refused run must not leave a picture behind.
  EXPECT_FALSE(fs::exists(root_ / "keogram.png"));
  KeogramOptions one;
  one.product.camera = 1;
  // Choosing the camera leaves a single image, which is enough for a keogram.
  EXPECT_EQ(keogram(one), 0) << read_stream(io_.err);
}

TEST_F(KeogramTest, DamagedFilesAreNamedAndTheRestIsDrawn) {
  write_night(21 * 60);
  std::string night = (root_ / "AURORAL/CAM0/FILT2").string();
  std::string cut = night + "/A3102030.999";
  std::vector<uint8_t> bytes = qx_test::raw_image_file(qx_test::auroral_image());
  // Cut off after 1000 bytes, so the size no longer agrees with the header.
  bytes.resize(1000);
  qx_test::write_bytes(cut, bytes);
  std::string undated = night + "/A3102030.998";
  qx_test::ImageSpec spec = qx_test::auroral_image();
  // All-zero date fields make no valid date: the image can be read but has no place on the time
  // axis.
  spec.misc.exp_date = {};
  qx_test::write_bytes(undated, qx_test::raw_image_file(spec));
  // The status tells of the two bad files even though the picture is drawn; the width below shows
  // that neither of them added a column.
  EXPECT_EQ(keogram({}), 1);
  std::string errors = read_stream(io_.err);
  EXPECT_NE(errors.find("qxfile: " + cut + ": size 1000 bytes does not match"), std::string::npos)
      << errors;
  EXPECT_NE(errors.find("qxfile: " + undated + ": no valid exposure date and time"),
            std::string::npos)
      << errors;
  EXPECT_EQ(picture().width, kAxisMargin + kImages * kColumn + 4);
}

TEST_F(KeogramTest, ColourKeogramStretchesEachFilterOnItsOwn) {
  // Red, green and blue filters a minute apart, each with its arc at its own line and its
  // own brightness: blue a tenth of red. The red one at 22:00 saturates.
  const std::pair<const char*, int> filters[] = {{"6300", 60}, {"5577", 130}, {"4278", 200}};
  for (int i = 0; i < 30; ++i)
    for (int f = 0; f < 3; ++f) {
      qx_test::ImageSpec spec = qx_test::night_image(0, 21 * 60 + i * 2, 0);
      spec.misc.filter_wheel = uint8_t(f + 1);
      camera::set_text_field(spec.misc.filter_name, filters[f].first);
      // The blue arc is at 600 counts, the level of the red filter's background. With a stretch
      // shared by the channels it would come out nearly black, so a full blue proves separate
      // ones.
      const int arc = filters[f].second, scale = f == 2 ? 10 : 1;
      const bool saturated = f == 0 && i == 15;
      spec.pattern = [arc, scale, saturated](int line, int) -> uint16_t {
        if (saturated) return 16383;
        // The background varies by line % 7, so the histogram is not made up of two single values.
        return uint16_t((std::abs(line - arc) < 5 ? 6000 : 600 + line % 7) / scale);
      };
      qx_test::write_station_image(root_.string(), spec, i * 3 + f, false);
    }
  KeogramOptions colour;
  colour.colour = true;
  ASSERT_EQ(keogram(colour), 0) << read_stream(io_.err);
  qx_test::RgbPicture k = picture();
  const int column = 480 / 30;
  // The middle of the fourth column, well away from the saturated one. Each arc stands at a line
  // of its own, so a pure colour there shows that the other two channels are fully dark.
  int x = kAxisMargin + 3 * column + column / 2;
  EXPECT_EQ(k.at(x, 60), (std::array<uint8_t, 3>{255, 0, 0}));
  EXPECT_EQ(k.at(x, 130), (std::array<uint8_t, 3>{0, 255, 0}));
  EXPECT_EQ(k.at(x, 200), (std::array<uint8_t, 3>{0, 0, 255})) << "blue stretched on its own";
  EXPECT_EQ(k.at(x, 20), (std::array<uint8_t, 3>{0, 0, 0}));
  int saturated_x = kAxisMargin + 15 * column + column / 2;
  EXPECT_EQ(k.at(saturated_x, 20), (std::array<uint8_t, 3>{255, 255, 255})) << "saturated white";
  // The map may be given: blue and red swapped.
  colour.rgb = "4278,5577,6300";
  ASSERT_EQ(keogram(colour), 0) << read_stream(io_.err);
  EXPECT_EQ(picture().at(x, 60), (std::array<uint8_t, 3>{0, 0, 255}));
  colour.rgb = "4278,5577";
  // Two filters instead of three cannot be parsed as a map, which is an error in the options and
  // not in the images.
  EXPECT_EQ(keogram(colour), 2);
}

TEST_F(KeogramTest, TheEwogramStandsBelowOnTheSameAxis) {
  write_night(21 * 60);
  KeogramOptions both;
  both.ewogram = true;
  ASSERT_EQ(keogram(both), 0) << read_stream(io_.err);
  qx_test::RgbPicture k = picture();
  // The east-west line of night_image: the arc runs east to west, so a column of the
  // ewogram is white through its whole field when the arc crosses the zenith, else dark.
  for (int i = 0; i < kImages; ++i) {
    int arc = qx_test::arc_line(i);
    int x = kAxisMargin + i * kColumn + kColumn / 2;
    // The ewogram starts 2 rows below the 256 of the keogram, and its zenith lies another 128
    // down.
    uint8_t grey = k.at(x, 256 + 2 + 128)[0];
    // Distances of 3 to 7 lines are left unchecked, since the edge of the arc may be of middling
    // brightness there.
    if (std::abs(arc - 128) <= 2) {
      EXPECT_GT(grey, 200) << i;
    } else if (std::abs(arc - 128) > 7) {
      EXPECT_LT(grey, 32) << i;
    }
  }
}

}  // namespace
}  // namespace qxfile
