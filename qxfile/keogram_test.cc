// Keograms of a short simulated night: columns in time order across midnight, each the
// centre line of its image, hour ticks, one image per column even when the station left
// both its forms, the choice of kind, and damaged files reported while the rest is drawn.
#include "qxfile/keogram.h"

#include <gtest/gtest.h>
#include <png.h>

#include <filesystem>

#include "qxfile/commands.h"
#include "tests/station_image_files.h"
#include "tests/temp_dir.h"

namespace qxfile {
namespace {

namespace fs = std::filesystem;

constexpr int kImages = 40;
constexpr int kStepMinutes = 12;  // 21:00 on March 31st to 04:48 on April 1st

Picture read_png(const std::string& path) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&image, path.c_str())) return {};
  image.format = PNG_FORMAT_GRAY;
  Picture p(int(image.width), int(image.height), 1);
  png_image_finish_read(&image, nullptr, p.bytes.data(), 0, nullptr);
  return p;
}

std::string read_stream(FILE* f) {
  std::rewind(f);
  std::string text;
  for (int c; (c = std::fgetc(f)) != EOF;) text += char(c);
  return text;
}

TEST(KeogramColumnTest, IsTheMiddlePixelOfEveryLine) {
  for (int16_t bin : {1, 2, 4}) {
    qx_test::ImageSpec spec = qx_test::auroral_image(1);
    spec.exp.sbin = spec.exp.pbin = bin;
    spec.misc.filter_wheel = 4;
    spec.pattern = [](int line, int pixel) { return static_cast<uint16_t>(pixel * 100 + line); };
    KeogramColumn c = keogram_column(*parse_station_image(qx_test::raw_image_file(spec)).image, 77);
    int side = 512 / bin;
    ASSERT_EQ(c.counts.size(), size_t(side));
    for (int line = 0; line < side; ++line) ASSERT_EQ(c.counts[line], side / 2 * 100 + line);
    EXPECT_EQ(c.start, 77);
    EXPECT_EQ(c.camera, 1);
    EXPECT_EQ(c.filter, 4);
  }
}

TEST(KeogramTicksTest, LabelsNeverOverlapAndStayInThePicture) {
  constexpr int64_t kMinute = 60 * 100;
  const int64_t evening = int64_t{20553} * 86400 * 100 + 21 * 60 * kMinute;  // 2026-04-10 21:00
  struct Case {
    const char* run;
    std::vector<int64_t> starts;
  };
  auto every = [&](int64_t from, int count, int64_t step) {
    std::vector<int64_t> t;
    for (int i = 0; i < count; ++i) t.push_back(from + i * step);
    return t;
  };
  std::vector<int64_t> gap = every(evening, 10, kMinute);  // ten minutes, then two hours later
  gap.push_back(evening + 130 * kMinute);
  std::vector<int64_t> late = every(evening, 3, 150 * kMinute);
  const Case cases[] = {
      {"a night, one a minute", every(evening, 600, kMinute)},
      {"two images", every(evening - kMinute / 2, 2, kMinute)},
      {"a short run", every(evening + 5 * kMinute, 14, 2 * kMinute)},
      {"a gap: the ticks of two hours fall on one column", gap},
      {"few images far apart", late},
      {"many images in minutes", every(evening, 300, 100)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.run);
    int n = int(c.starts.size());
    int column = std::max(1, kKeogramMinWidth / n), width = column * n;
    std::vector<AxisTick> ticks = keogram_ticks(c.starts, column, width);
    int labels = 0, free_from = INT32_MIN, last_x = -1;
    for (const AxisTick& t : ticks) {
      EXPECT_GT(t.x, last_x) << "one tick a column, in order";
      last_x = t.x;
      if (t.label.empty()) continue;
      ++labels;
      EXPECT_GE(t.label_x, free_from) << t.label << " overlaps the label before";
      EXPECT_GE(t.label_x, 0);
      EXPECT_LE(t.label_x + Canvas::text_width(t.label), width) << t.label;
      free_from = t.label_x + Canvas::text_width(t.label) + kLabelGap;
    }
    if (c.starts.back() - c.starts.front() >= 10 * kMinute) {
      EXPECT_GT(labels, 0);
    }
  }
  // The gap's bunched ticks: the column after it is named by the last round time before it.
  std::vector<AxisTick> ticks =
      keogram_ticks(gap, kKeogramMinWidth / 11, kKeogramMinWidth / 11 * 11);
  ASSERT_FALSE(ticks.empty());
  EXPECT_EQ(ticks.back().label, "23:00");
  EXPECT_EQ(ticks.back().x, 10 * (kKeogramMinWidth / 11));
}

class KeogramTest : public ::testing::Test {
 protected:
  void SetUp() override {
    for (int i = 0; i < kImages; ++i)
      qx_test::write_station_image(root_.string(), qx_test::night_image(i, 21 * 60, kStepMinutes),
                                   i, i % 3 == 0);
    night_ = (root_ / "AURORAL/CAM0/FILT2").string();
    io_.out = std::tmpfile();
    io_.err = std::tmpfile();
  }
  void TearDown() override {
    std::fclose(io_.out);
    std::fclose(io_.err);
  }
  int keogram(KeogramOptions options) {
    options.output = (root_ / "keogram.png").string();
    return run_keogram(options, io_);
  }
  qx_test::TempDir temp_{"qxfile-keogram"};
  fs::path root_ = temp_.path();
  std::string night_;
  Io io_;
};

TEST_F(KeogramTest, ColumnsAreTheCentreLinesInTimeOrder) {
  // The station leaves a raw file beside its compressed twin while it compresses it.
  qx_test::write_station_image(root_.string(), qx_test::night_image(3, 21 * 60, kStepMinutes), 3,
                               false);
  ASSERT_EQ(keogram({{night_}, "", {}, {}, {}}), 0) << read_stream(io_.err);
  Picture k = read_png((root_ / "keogram.png").string());
  int column = kKeogramMinWidth / kImages;
  ASSERT_EQ(k.width, kImages * column);
  ASSERT_EQ(k.height, 256 + 34);
  auto grey = [&](int x, int y) { return k.bytes[size_t(y) * k.width + x]; };
  for (int i = 0; i < kImages; ++i) {
    int arc = qx_test::arc_line(i);  // the arc is white, the sky beside it dark
    for (int x : {i * column, i * column + column - 1}) {
      EXPECT_EQ(grey(x, arc), 255) << "image " << i;
      EXPECT_LT(grey(x, arc - 8), 32) << "image " << i;
      EXPECT_LT(grey(x, arc + 8), 32) << "image " << i;
    }
  }
  // Hour ticks below the picture, at the first image of each hour (every fifth image).
  for (int i = 0; i < kImages; ++i)
    EXPECT_EQ(grey(i * column, 256 + 2) != 0, i % 5 == 0) << "image " << i;
}

TEST_F(KeogramTest, DamagedFilesAreNamedAndTheRestIsDrawn) {
  std::string cut = night_ + "/A3102030.999";
  std::vector<uint8_t> bytes = qx_test::raw_image_file(qx_test::auroral_image());
  bytes.resize(1000);
  qx_test::write_bytes(cut, bytes);
  std::string undated = night_ + "/A3102030.998";
  qx_test::ImageSpec spec = qx_test::auroral_image();
  spec.misc.exp_date = {};
  qx_test::write_bytes(undated, qx_test::raw_image_file(spec));
  EXPECT_EQ(keogram({{night_}, "", {}, {}, {}}), 1);
  std::string errors = read_stream(io_.err);
  EXPECT_NE(errors.find("qxfile: " + cut + ": size 1000 bytes does not match"), std::string::npos)
      << errors;
  EXPECT_NE(errors.find("qxfile: " + undated + ": no valid exposure date and time"),
            std::string::npos)
      << errors;
  EXPECT_EQ(read_png((root_ / "keogram.png").string()).width, kKeogramMinWidth);
}

TEST_F(KeogramTest, OneKindOfImageAtATime) {
  qx_test::ImageSpec other = qx_test::night_image(5, 21 * 60, kStepMinutes);
  other.misc.cam_no = 1;
  qx_test::write_station_image(root_.string(), other, 0, false);
  EXPECT_EQ(keogram({{root_.string()}, "", {}, {}, {}}), 1);
  EXPECT_NE(read_stream(io_.err).find("images of several kinds (camera 0 filter 2 type 1: 40, "
                                      "camera 1 filter 2 type 1: 1); choose with --camera"),
            std::string::npos);
  EXPECT_FALSE(fs::exists(root_ / "keogram.png"));
  EXPECT_EQ(keogram({{root_.string()}, "", 1, {}, {}}), 0) << read_stream(io_.err);
  EXPECT_EQ(read_png((root_ / "keogram.png").string()).width, kKeogramMinWidth);
  EXPECT_EQ(keogram({{root_.string()}, "", 0, 3, {}}), 1);  // nothing through filter 3
  EXPECT_NE(read_stream(io_.err).find("no images to draw"), std::string::npos);
}

}  // namespace
}  // namespace qxfile
