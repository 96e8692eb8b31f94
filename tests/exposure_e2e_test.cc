// A user's exposures through the real program against the hardware models: set-up,
// expose and rd on a virtual clock, a controller that never finishes, and Ctrl-C during
// rd's wait on the host clock.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/program_runner.h"
#include "tests/station_fixture.h"

namespace qx_test {
namespace {

using testing::HasSubstr;
using testing::Not;

class ExposureProgramTest : public StationTest {
 protected:
  Environment environment(const std::string& settings) {
    write_file("sim.txt", settings);
    write_file("QX_START.DAT", "");
    return Environment{{{"QX_SIM", scratch() + "sim.txt"}, {"QX_FILES", scratch()}}, scratch()};
  }
};

TEST_F(ExposureProgramTest, ASessionSetsUpExposesAndReadsOut) {
  RunResult run = run_piped("qx", {},
                            "roi 10 0 500 512\nroi 20 0 500 512\nrr 3\nsb 1\npb 1\ntype 1\n"
                            "scale 1000\nexpose 2\nrd\nunload\n",
                            environment("clock.virtual = 1\n"));
  EXPECT_THAT(run.out, HasSubstr("*roi 20 0 500 512\nERROR: Value of 'x' and 'rows' invalid.\n*"));
  EXPECT_THAT(run.out, HasSubstr("Configuration:  TH 7895B CCD\n500KHz Analog Card.\n"));
  EXPECT_THAT(run.out, HasSubstr("*rd\n*unload\n"));
  EXPECT_THAT(run.out, HasSubstr("      OP_PARALLEL_DIS (2)\n"));
  EXPECT_THAT(run.out, HasSubstr("          OP_SERIAL_CONV (512)\n"));
  EXPECT_THAT(run.out, Not(HasSubstr("controller 220")));
  EXPECT_EQ(run.status, 255);
}

TEST_F(ExposureProgramTest, AControllerThatNeverFinishesIsReportedAndTheScriptGoesOn) {
  RunResult run = run_piped("qx", {}, "scale 1000 type 1 expose 1\nrd\nprint 7\n",
                            environment("clock.virtual = 1\nat200.0.dsp = wild\n"));
  EXPECT_THAT(run.out,
              HasSubstr("*rd\nController 220 never finished the exposure; no image read.\n*print "
                        "7\n7\n"));
}

TEST_F(ExposureProgramTest, AnExposureStartedWhileTheControllerIsBusyIsFiledWithItsLight) {
  Environment env =
      environment("clock.virtual = 1\nclock.start = 2026-03-15 21:30:00\nsky.scene = test\n");
  write_file("QX_START.DAT", "-qlook 1 0\n");
  // A plain exposure, one after clears that outlast expose's wait, one after another
  // exposure that the controller still works on: each file holds 2 s of light.
  RunResult run = run_piped("qx", {},
                            "type 1 scale 1000 expose 2 rd wthd\nfccd 12 expose 2 rd wthd\n"
                            "expose 1 expose 2 rd wthd\n",
                            env);
  EXPECT_EQ(run.status, 255);
  EXPECT_THAT(run.out, Not(HasSubstr("ERROR"))) << run.out;
  // The quick-look lines: camera, filter, seconds, start time, centre mean.
  std::istringstream lines(read_file(scratch() + "QLOOK.15"));
  std::vector<double> means;
  std::vector<std::string> starts;
  int camera, filter, seconds;
  std::string start;
  double mean;
  while (lines >> camera >> filter >> seconds >> start >> mean) {
    EXPECT_EQ(seconds, 2);
    means.push_back(mean);
    starts.push_back(start);
  }
  ASSERT_EQ(means.size(), 3u);
  for (double m : {means[1], means[2]}) EXPECT_NEAR(m, means[0], means[0] * 0.01);
  EXPECT_GT(means[0], 1000);  // well above the bias of an unexposed frame
  // The last started once the exposure before it was over.
  EXPECT_EQ(starts[2], "21:30:06");
}

TEST_F(ExposureProgramTest, CtrlCEndsTheWaitOfRd) {
  PtySession s("qx", {}, environment(""));
  ASSERT_TRUE(s.wait_for("*"));
  // An exposure far longer than any deadline here, so only the Ctrl-C can end the wait.
  s.type("scale 1000 type 1 expose 3000\r");
  ASSERT_TRUE(s.wait_for("expose 3000\r\n*")) << s.screen();
  // A Ctrl-C that comes before rd has begun to wait breaks the line before rd runs, and the
  // prompt comes back without a word; rd is then typed again, waiting longer each time.
  constexpr char kBrokenOff[] = "Wait for controller 220 broken off; no image read.\r\n*";
  bool broken_off = false;
  for (int attempt = 1; attempt <= 10 && !broken_off; ++attempt) {
    std::size_t from = s.screen().size();
    s.type("rd\r");
    ASSERT_TRUE(s.wait_for("rd\r\n", 60, from)) << s.screen();
    std::size_t echoed = s.screen().find("rd\r\n", from) + 4;
    std::this_thread::sleep_for(std::chrono::milliseconds(100 * attempt));
    s.type("\x03");
    ASSERT_TRUE(s.wait_for("*", 60, echoed)) << s.screen();
    broken_off = s.wait_for(kBrokenOff, 1, echoed);
  }
  ASSERT_TRUE(broken_off) << s.screen();
  s.type("print 1\r");
  ASSERT_TRUE(s.wait_for("print 1\r\n1\r\n*")) << s.screen();
  s.type("\x1a");
  EXPECT_EQ(s.wait_exit(), 255);
}

}  // namespace
}  // namespace qx_test
