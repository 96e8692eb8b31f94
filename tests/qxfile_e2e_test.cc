// The real qxfile program: round trips over a directory of station files raw and
// compressed, bad files named while the run goes on, progress only on a terminal, JSON
// that a JSON reader takes, and the keogram rebuilt from a station script with `sys`.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "tests/external_tools.h"
#include "tests/program_runner.h"
#include "tests/station_files_check.h"
#include "tests/station_image_files.h"
#include "tests/temp_dir.h"

namespace qx_test {
namespace {

namespace fs = std::filesystem;

class QxfileE2E : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = temp_.path();
    env_.cwd = dir_;
  }
  TempDir temp_{"qxfile-e2e"};
  std::string dir_;
  Environment env_;
};

TEST_F(QxfileE2E, RoundTripsOverAStationTree) {
  // Files of every exposure type, both cameras, all three binnings, raw and compressed.
  int sequence = 0;
  for (uint8_t type = 1; type <= 6; ++type)
    for (int16_t bin : {1, 2, 4}) {
      ImageSpec spec = auroral_image(type % 2);
      spec.misc.exp_type = type;
      spec.exp.sbin = spec.exp.pbin = bin;
      write_station_image(dir_ + "/images", spec, sequence++, bin != 2);
    }
  EXPECT_EQ(expect_qxfile_round_trips(dir_ + "/images", dir_), 18);
}

TEST_F(QxfileE2E, BadFilesAreNamedAndTheRunGoesOn) {
  std::string good = write_station_image(dir_, auroral_image(), 0, false);
  std::string packed = write_station_image(dir_, auroral_image(), 1, true);
  std::vector<uint8_t> stream = read_bytes(packed);
  stream.resize(stream.size() / 2);
  std::string damaged = dir_ + "/N1502030.009";
  write_bytes(damaged, stream);
  std::string short_file = dir_ + "/A1502030.008";
  write_bytes(short_file, std::vector<uint8_t>(131584 - 512, 0));
  std::string missing = dir_ + "/A1502030.404";
  RunResult r = run_piped("qxfile", {"info", good, damaged, short_file, missing, packed}, "", env_);
  EXPECT_EQ(r.status, 1);
  std::vector<std::string> lines;
  for (size_t at = 0, end; (end = r.err.find('\n', at)) != std::string::npos; at = end + 1)
    lines.push_back(r.err.substr(at, end - at));
  ASSERT_EQ(lines.size(), 3u) << r.err;
  EXPECT_EQ(lines[0].rfind("qxfile: " + damaged + ": damaged LZW data: ", 0), 0u);
  EXPECT_EQ(lines[1], "qxfile: " + short_file +
                          ": impossible header: binning 0x0 (sbin and pbin are 1, 2, 4 or 8)");
  EXPECT_EQ(lines[2], "qxfile: " + missing + ": cannot open: No such file or directory");
  EXPECT_NE(r.out.find(good + "\n  file:   raw, 131584 bytes"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find(packed + "\n  file:   LZW-compressed"), std::string::npos) << r.out;
  EXPECT_EQ(r.out.find('\r'), std::string::npos) << "no progress lines into a pipe";

  RunResult fits = run_piped("qxfile", {"fits", good, short_file, "-o", "fits"}, "", env_);
  EXPECT_EQ(fits.status, 1);
  EXPECT_TRUE(fs::exists(dir_ + "/fits/A1502030.000.fits"));
  EXPECT_FALSE(fs::exists(dir_ + "/fits/A1502030.008.fits"));
  EXPECT_EQ(run_piped("qxfile", {"info", good}, "", env_).status, 0);
  EXPECT_NE(run_piped("qxfile", {"nonsense"}, "", env_).status, 0);
}

TEST_F(QxfileE2E, ProgressShowsOnATerminal) {
  std::vector<std::string> args = {"png", "-o", "out"};
  for (int i = 0; i < 3; ++i) args.push_back(write_station_image(dir_, auroral_image(), i, true));
  PtySession s("qxfile", args, env_);
  EXPECT_EQ(s.wait_exit(), 0) << s.screen();
  EXPECT_NE(s.screen().find("[3/3] N1502030.002"), std::string::npos) << s.screen();
  EXPECT_NE(s.screen().find("\r\033[K"), std::string::npos) << "the progress line is cleared";
  EXPECT_TRUE(fs::exists(dir_ + "/out/N1502030.002.png"));
}

TEST_F(QxfileE2E, JsonReadsBackInPython) {
  std::string python = astropy_python();
  if (python.empty()) GTEST_SKIP() << "no Debian Python (tools/setup.sh installs python3-astropy)";
  std::string file = write_station_image(dir_, auroral_image(1), 4, true);
  RunResult r = run_piped("qxfile", {"info", "--json", file, file}, "", env_);
  ASSERT_EQ(r.status, 0) << r.err;
  std::ofstream(dir_ + "/info.json") << r.out;
  Command c = run_shell(
      "cd " + dir_ + " && " + python + " -c " +
      shell_quote("import json\n"
                  "rows = [json.loads(l) for l in open('info.json')]\n"
                  "r = rows[1]\n"
                  "print(len(rows), r['compressed'], r['MISC']['cam_no'], r['MISC']['tcf']['min'],"
                  " r['CAM_SYS']['ccd_name'], r['CAM_EXP']['sbin'], r['date_obs'])"));
  EXPECT_EQ(c.output, "2 True 1 -43.0 TH 7895B 2 2026-03-15T21:30:05.27\n");
}

TEST_F(QxfileE2E, StationScriptRebuildsTheKeogramDuringTheNight) {
  // The station's own images would come from expose, rd and wthd; here they are laid in
  // its tree between two runs of the same script.
  env_.vars = {{"QX_SCRIPT", dir_}, {"QX_FILES", dir_}, {"QX_IMAGE", dir_ + "/images"}};
  std::ofstream(dir_ + "/QX_START.DAT") << "";
  std::ofstream(dir_ + "/keo") << "sys \"" << program_path("qxfile")
                               << " keogram $QX_IMAGE/AURORAL/CAM0/FILT2 -o keogram.png\"\n";
  for (int i = 0; i < 5; ++i)
    write_station_image(dir_ + "/images", night_image(i, 21 * 60, 10), i, true);
  RunResult first = run_piped("qx", {"-X", "keo"}, "", env_);
  ASSERT_TRUE(fs::exists(dir_ + "/keogram.png")) << first.out << first.err;
  std::vector<uint8_t> early = read_bytes(dir_ + "/keogram.png");
  for (int i = 5; i < 10; ++i)
    write_station_image(dir_ + "/images", night_image(i, 21 * 60, 10), i, true);
  RunResult second = run_piped("qx", {"-X", "keo"}, "", env_);
  std::vector<uint8_t> later = read_bytes(dir_ + "/keogram.png");
  EXPECT_NE(early, later) << second.out << second.err;
  RunResult direct =
      run_piped("qxfile", {"keogram", dir_ + "/images", "-o", "direct.png"}, "", env_);
  EXPECT_EQ(direct.status, 0) << direct.err;
  EXPECT_EQ(read_bytes(dir_ + "/direct.png"), later) << "the script's keogram is the whole night's";
}

}  // namespace
}  // namespace qx_test
