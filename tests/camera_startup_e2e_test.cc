// The real program's start-up against faulty camera hardware: each fault ends it with its
// message and exit status before the first prompt; on sound hardware it starts and lists
// the (empty) script store of camera 0's DSP.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "tests/program_runner.h"
#include "tests/station_fixture.h"

namespace qx_test {
namespace {

class CameraStartupProgramTest : public StationTest {
 protected:
  RunResult run_qx(const std::string& settings, const std::string& input) {
    write_file("sim.txt", settings);
    write_file("QX_START.DAT", "");
    Environment env{{{"QX_SIM", scratch() + "sim.txt"}, {"QX_FILES", scratch()}}, scratch()};
    return run_piped("qx", {}, input, env);
  }
};

struct StartupFault {
  const char* settings;
  const char* message;
  int status;
};

TEST_F(CameraStartupProgramTest, EachHardwareFaultEndsStartUpWithItsMessageAndStatus) {
  const StartupFault faults[] = {
      {"ems.present = 0\n", "EMM capability not present - check system configuration.\n", 255},
      {"ems.version = 0x32\n", "EMM version incorrect - check system configuration.\n", 255},
      {"ems.frame = 0\n", "Unable to locate EMS page frame - check system configuration.\n", 255},
      // Room for camera 1's 32 pages but not for camera 0's.
      {"ems.pages = 40\n", "Unable to allocate EMS memory. Cannot proceed.\n", 255},
      {"at200.0.present = 0\n",
       "AT200 at addr 220 is unresponsive or missing.  Unable to proceed.\n", 2},
      {"at200.1.dsp = hang\n",
       "AT200 at addr 230 is unresponsive or missing.  Unable to proceed.\n", 2},
  };
  for (const StartupFault& f : faults) {
    SCOPED_TRACE(f.settings);
    RunResult run = run_qx(f.settings, "unload\n");
    EXPECT_EQ(run.out, f.message);
    EXPECT_EQ(run.status, f.status);
  }
}

TEST_F(CameraStartupProgramTest, SoundHardwareStartsAndUnloadFindsNoScript) {
  RunResult run = run_qx("", "unload\n");
  EXPECT_THAT(run.out, testing::HasSubstr("Photometrics AT200/M200 Camera Operation Script "
                                          "Listing.\n\nNo DSP Program Data Available.\n"));
  EXPECT_EQ(run.status, 255);  // the end of input ends the program through shutdown
}

}  // namespace
}  // namespace qx_test
