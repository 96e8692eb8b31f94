// The real qxfile on a night of both cameras through three filters with the station's
// darks: the night's products in one run (keograms, colour keogram, movies checked with
// ffprobe, the summary and the index page), the master darks and the calibrated products
// saying which master they used.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "tests/external_tools.h"
#include "tests/program_runner.h"
#include "tests/station_image_files.h"
#include "tests/temp_dir.h"

namespace qx_test {
namespace {

namespace fs = std::filesystem;

// Writes a made-up night of station images into a fresh directory for each test, runs the real
// qxfile on it and compares its exit status, printed lines and product files with figures worked
// out from that night. Each of the 24 quarter hours yields one image per camera, so 48 in all, and
// camera 0's 24 are shared evenly by its two filters. Both tests build the library directory with
// the darks command before a calibrated command reads it.
constexpr int kPairs = 24;  // 21:00 to 02:45 on the night of 2026-03-31, one a quarter hour

class QxfileNightE2E : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = temp_.path();
    env_.cwd = dir_;
    // Camera 0 through 6300 and 5577 in turn, camera 1 through 4278; darks at -30 and -20 C
    // taken that morning.
    const char* names[] = {"6300", "5577", "4278"};
    for (int i = 0; i < kPairs; ++i)
      for (int f = 0; f < 3; ++f) {
        // Even i keeps f 0 and odd i keeps f 1, while f 2 always stays: i = 0 writes 6300 and
        // 4278, i = 1 writes 5577 and 4278.
        if (f < 2 && i % 2 != f) continue;
        ImageSpec spec = night_image(i, 21 * 60, 15);
        spec.misc.cam_no = f == 2 ? 1 : 0;
        spec.misc.filter_wheel = uint8_t(f + 1);
        camera::set_text_field(spec.misc.filter_name, names[f]);
        // One pair in four is compressed, so the commands meet both kinds of file in the same
        // tree.
        write_station_image(dir_ + "/images", spec, i, i % 4 == 0);
      }
    for (int d = 0; d < 6; ++d) {
      ImageSpec dark = night_image(0, 10 * 60 + d, 0);  // the morning: the night before
      dark.misc.exp_type = d < 3 ? 5 : 3;
      // Tenths of a degree: d = 0, 1, 2 give -30.0, -30.1 and -20.0 C, and d = 3, 4, 5 the same
      // again. The first two are close enough to share a master and the third makes its own, hence
      // the four masters expected from the darks command.
      dark.misc.tcf.current = int16_t(d % 3 == 2 ? -200 : -300 - d % 3);
      const uint16_t level = uint16_t(d < 3 ? 320 : 300);
      // The level varies by 0 to 2 with the pixel, shifted by d, so the frames of one set differ:
      // pixel 0 is 320, 321, 322 for d = 0, 1, 2.
      dark.pattern = [level, d](int, int pixel) { return uint16_t(level + (pixel + d) % 3); };
      write_station_image(dir_ + "/images", dark, d, false);
    }
  }
  TempDir temp_{"qxfile-night"};
  std::string dir_;
  Environment env_;
};

// -count_frames makes ffprobe decode the stream and count what it finds. The wrappers are off, so
// the result is bare key=value lines that a test can compare whole.
std::string probe(const std::string& movie) {
  return run_shell(
             "ffprobe -v error -count_frames -select_streams v:0 -show_entries "
             "stream=codec_name,width,height,nb_read_frames -show_entries format=duration "
             "-of default=noprint_wrappers=1 " +
             shell_quote(movie))
      .output;
}

TEST_F(QxfileNightE2E, EveryProductOfTheNightInOneRun) {
  if (run_shell("command -v ffmpeg && command -v ffprobe").status != 0)
    GTEST_SKIP() << "ffmpeg is not installed (tools/setup.sh installs it)";
  // Relative names such as library resolve in dir_, the working directory given by env_.
  RunResult darks = run_piped("qxfile", {"darks", dir_ + "/images", "-o", "library"}, "", env_);
  ASSERT_EQ(darks.status, 0) << darks.err;
  EXPECT_EQ(darks.out,
            "BIAS_CAM0_2x2_-30.1C.fits: 2 frames, CCD -30.1 to -30.0 C\n"
            "BIAS_CAM0_2x2_-20.0C.fits: 1 frame, CCD -20.0 to -20.0 C\n"
            "DARK_CAM0_2x2_30s_-30.1C.fits: 2 frames, CCD -30.1 to -30.0 C\n"
            "DARK_CAM0_2x2_30s_-20.0C.fits: 1 frame, CCD -20.0 to -20.0 C\n");
  RunResult night =
      run_piped("qxfile",
                {"night", dir_ + "/images", "-o", "night", "--site", "69.65,18.96,100", "--darks",
                 "library", "--size", "320x240", "--fps", "4"},
                "", env_);
  ASSERT_EQ(night.status, 0) << night.err;
  // Camera 1 has no master: it says so; camera 0's images take the -30 C dark at -42 C.
  EXPECT_NE(night.out.find("qxfile: calibrated 24 images with dark DARK_CAM0_2x2_30s_-30.1C.fits"),
            std::string::npos)
      << night.out;
  EXPECT_NE(night.out.find("with no master dark or bias for camera 1"), std::string::npos);
  const std::string out = dir_ + "/night/";
  for (const char* file : {"keogram-cam0-filt1-auroral.png", "keogram-cam0-filt2-auroral.png",
                           "keogram-cam1-filt3-auroral.png", "keogram-colour-auroral.png",
                           "summary.json", "summary.csv", "index.html"})
    EXPECT_TRUE(fs::exists(out + file)) << file;
  EXPECT_FALSE(fs::exists(out + "keogram-cam0-filt0-dark-current.png"))
      << "darks are before the night";
  // One frame per image, the duration the rate gives, the size asked for.
  EXPECT_EQ(probe(out + "movie-cam1-filt3-auroral.mp4"),
            "codec_name=h264\nwidth=320\nheight=240\nnb_read_frames=24\nduration=6.000000\n");
  // Camera 0 took filter 1 at the 12 even quarter hours only: 12 / 4 = 3 s.
  EXPECT_EQ(probe(out + "movie-cam0-filt1-auroral.mp4"),
            "codec_name=h264\nwidth=320\nheight=240\nnb_read_frames=12\nduration=3.000000\n");
  std::ifstream csv(out + "summary.csv");
  std::string header, first;
  std::getline(csv, header);
  std::getline(csv, first);
  // Only the start of the header is pinned, so columns may be added after it.
  EXPECT_EQ(header.rfind("time_ut,station_time,camera,filter,filter_name,type,exposure,centre_mean,"
                         "saturated,ccd_temperature,sun_altitude,moon_altitude",
                         0),
            0u);
  EXPECT_EQ(
      first.rfind("2026-03-31T21:00:00.00,2026-03-31T21:00:00.00,0,1,6300,Auroral,30.000,", 0), 0u)
      << first;
  // The header and the first row are already read, so this counts the other 47.
  int rows = 0;
  for (std::string line; std::getline(csv, line);) ++rows;
  EXPECT_EQ(rows + 1, 2 * kPairs);
  std::string index((std::istreambuf_iterator<char>(std::ifstream(out + "index.html").rdbuf())),
                    std::istreambuf_iterator<char>());
  for (const char* ref :
       {"src=\"keogram-colour-auroral.png\"", "src=\"movie-cam1-filt3-auroral.mp4\"",
        "href=\"summary.csv\"", "Night of 2026-03-31"})
    EXPECT_NE(index.find(ref), std::string::npos) << ref;
  std::string python = astropy_python();
  // A plain return keeps the checks above as the test's result; GTEST_SKIP would report the whole
  // test as skipped.
  if (python.empty()) return;
  Command summary = run_shell(
      "cd " + out + " && " + python + " -c " +
      shell_quote("import json\n"
                  "s = json.load(open('summary.json'))\n"
                  "r = s['images'][0]\n"
                  "print(s['night'], len(s['images']), r['camera'], r['filter_name'],"
                  " r['ccd_temperature'], r['sun_altitude'] < -10, r['calibration'][:4])"));
  EXPECT_EQ(summary.output, "2026-03-31 48 0 6300 -42.3 True dark\n");
}

TEST_F(QxfileNightE2E, MovieOfOneKindAndTheBiasScaledWithoutItsDark) {
  if (run_shell("command -v ffmpeg && command -v ffprobe").status != 0)
    GTEST_SKIP() << "ffmpeg is not installed (tools/setup.sh installs it)";
  RunResult movie = run_piped(
      "qxfile", {"movie", dir_ + "/images", "--camera", "0", "--filter", "2", "-o", "m.mp4"}, "",
      env_);
  ASSERT_EQ(movie.status, 0) << movie.err;
  // No --fps or --size here: 12 frames in 1.2 s show a default of 10 a second.
  EXPECT_EQ(probe(dir_ + "/m.mp4"),
            "codec_name=h264\nwidth=256\nheight=256\nnb_read_frames=12\nduration=1.200000\n");
  EXPECT_EQ(run_piped("qxfile", {"movie", dir_ + "/images", "-o", "all.mp4"}, "", env_).status, 1)
      << "several kinds: one must be chosen";
  // Darks of 30 s only: a 60 s image takes the bias with the dark current doubled.
  ASSERT_EQ(run_piped("qxfile", {"darks", dir_ + "/images", "-o", "library"}, "", env_).status, 0);
  ImageSpec long_one = night_image(3, 21 * 60, 15);
  // Twice the 30 s of the darks, which is where the 2x in the message comes from.
  long_one.exp.exposure = 60;
  std::string file = write_station_image(dir_ + "/other", long_one, 0, false);
  RunResult fits = run_piped(
      "qxfile", {"fits", "--calibrated", "--darks", "library", file, "-o", "fits"}, "", env_);
  ASSERT_EQ(fits.status, 0) << fits.err;
  EXPECT_EQ(fits.out,
            "qxfile: " + file +
                ": calibrated with bias BIAS_CAM0_2x2_-30.1C.fits (-30.1 C) with the dark "
                "current of DARK_CAM0_2x2_30s_-30.1C.fits scaled 2x\n");
  RunResult plain = run_piped("qxfile", {"fits", "--calibrated", file, "-o", "fits"}, "", env_);
  EXPECT_EQ(plain.status, 2) << "--calibrated wants the darks";
}

}  // namespace
}  // namespace qx_test
