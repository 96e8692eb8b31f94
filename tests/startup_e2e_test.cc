// Station start-up and shutdown through the real programs: the startup file named on
// the command line, logs and their records, and the fatal ends with their statuses.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "tests/program_runner.h"
#include "tests/temp_dir.h"

namespace qx_test {
namespace {

class StartupE2E : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = temp_.path();
    for (const char* d : {"files", "logs", "scripts"})
      std::filesystem::create_directory(dir_ + "/" + d);
    env_.cwd = dir_;
    env_.vars = {{"QX_FILES", dir_ + "/files"},
                 {"QX_LOG", dir_ + "/logs"},
                 {"QX_SCRIPT", dir_ + "/scripts"},
                 {"QX_SIM", dir_ + "/sim"}};
    put("sim", "clock.start = 2026-03-05 09:07:00\n");
  }
  void put(const std::string& name, const std::string& text) {
    std::ofstream(dir_ + "/" + name, std::ios::binary) << text;
  }
  std::string get(const std::string& name) {
    std::ifstream in(dir_ + "/" + name, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
  TempDir temp_{"qx-start"};
  std::string dir_;
  Environment env_;
};

TEST_F(StartupE2E, StartupFileFromTheFilesDirectoryAndTheLogRecords) {
  put("files/night.dat", "-log -interval 30 300\n");
  put("night.dat", "-bogus\n");  // the current directory is not where it is looked for
  RunResult r = run_piped("qx", {"-s", "night.dat"}, "print 1\ncamid\n", env_);
  EXPECT_EQ(r.status, 255);
  EXPECT_EQ(r.out, "-log -interval 30 300\n*print 1\n1\n*camid\ncam 0  AFB ID:\t0\n*");
  // Lines read and the station's messages go to the log; print writes to the console only.
  std::string log = get("logs/QX_CMND.LOG");
  EXPECT_EQ(log.substr(0, log.find("QX ended")),
            "QX started: 2026/ 3/ 5   9: 7\nprint 1\ncamid\ncam 0  AFB ID:\t0\n");
  EXPECT_NE(log.find("QX ended: 2026/ 3/ 5   9: 7\n"), std::string::npos) << log;
}

TEST_F(StartupE2E, DefaultStartupFileAndTemperatureLog) {
  put("files/QX_START.DAT", "-TEMP\n-log night.log\n");
  RunResult r = run_piped("qxb", {}, "stop\n", env_);
  EXPECT_EQ(r.status, 0);
  EXPECT_TRUE(std::filesystem::exists(dir_ + "/logs/QX_TEMP.LOG"));
  EXPECT_NE(get("logs/night.log").find("QX started"), std::string::npos);
  EXPECT_TRUE(std::filesystem::exists(dir_ + "/files/QX_DATA.DAT"));
}

TEST_F(StartupE2E, FatalStartupFileErrorsAndTheirStatuses) {
  struct Case {
    const char* text;
    const char* message;
    int qx_status, qxb_status;
  } cases[] = {
      {"-log\n-nonsense\n", "ERROR: Unknown keyword '-nonsense' in startup file '", 255, 1},
      {"-log\n-interval 1o 60\n", "ERROR: Numeric value expected.\n", 255, 255},
      {"-qlook 1 1\n", nullptr, 0, 1},  // qx knows qlook; qxb does not
  };
  for (const Case& c : cases) {
    put("files/QX_START.DAT", c.text);
    for (const char* prog : {"qx", "qxb"}) {
      RunResult r = run_piped(prog, {}, "stop\n", env_);
      bool qx = std::string(prog) == "qx";
      int expected = qx ? c.qx_status : c.qxb_status;
      if (expected == 0) expected = qx ? 255 : 0;  // no error: stop ends the program
      EXPECT_EQ(r.status, expected) << prog << " " << c.text;
      if (c.message) {
        EXPECT_NE(r.out.find(c.message), std::string::npos) << prog << r.out;
        // The log opened before the error is closed with its end record.
        EXPECT_NE(get("logs/QX_CMND.LOG").find("QX ended"), std::string::npos);
      }
    }
  }
  std::filesystem::remove(dir_ + "/files/QX_START.DAT");
  RunResult missing = run_piped("qx", {}, "", env_);
  EXPECT_EQ(missing.status, 255);
  EXPECT_EQ(missing.out, "ERROR: Unable to open startup file: " + dir_ + "/files\\QX_START.DAT\n");
}

TEST_F(StartupE2E, OneFileForBothLogsIsRefusedWhateverItsSpellingAndStaysAsItWas) {
  // What an earlier run's command log left: whole lines and a line a kill cut short.
  const std::string lines = "QX started: 2026/ 3/ 4  22: 0\nsel 0\n";
  const std::string earlier = lines + "cam 0: fw\t2";
  std::filesystem::create_directory(dir_ + "/logs/Sub");
  const char* cases[] = {
      "-log both.log -temperature_log both.log\n",
      "-temperature_log both.log -log both.log\n",
      "-log both.log -interval 15 120 -temperature_log .\\both.log\n",
      "-log sub\\..\\both.log\n-temp ./BOTH.LOG\n",
  };
  for (const char* text : cases) {
    SCOPED_TRACE(text);
    put("logs/Both.Log", earlier);
    put("files/QX_START.DAT", text);
    RunResult r = run_piped("qx", {}, "stop\n", env_);
    EXPECT_EQ(r.status, 255);
    EXPECT_NE(r.out.find("ERROR: The command log and the temperature log cannot be one file: '" +
                         dir_ + "/logs\\"),
              std::string::npos)
        << r.out;
    EXPECT_EQ(r.out.find('*'), std::string::npos) << r.out;  // the station never started
    // Still a command log with every line it had (and its end record when it was opened
    // first); no record went into it.
    const std::string after = get("logs/Both.Log");
    EXPECT_EQ(after.substr(0, lines.size()), lines);
    EXPECT_EQ(after.find('\0'), std::string::npos);
  }
}

TEST_F(StartupE2E, ATemperatureLogNamedOnAnotherFileKeepsAllThatFileHeld) {
  // A command log given as the temperature log: the records come after all it held.
  const std::string earlier = "QX started: 2026/ 3/ 4  22: 0\nsel 0\ncam 0: fw\t2";
  put("logs/QX_CMND.LOG", earlier);
  put("files/QX_START.DAT", "-temperature_log qx_cmnd.log\n");
  RunResult r = run_piped("qx", {}, "sleep 1\nstop\n", env_);
  EXPECT_EQ(r.status, 255);
  const std::string after = get("logs/QX_CMND.LOG");
  EXPECT_EQ(after.substr(0, earlier.size()), earlier);
  EXPECT_EQ(after.size() - earlier.size(), 2 * 228u);  // both cameras' first records
}

TEST_F(StartupE2E, DataFileThatCannotBeOpenedEndsTheStartUp) {
  env_.vars["QX_FILES"] = dir_ + "/no/such/dir";
  RunResult r = run_piped("qx", {}, "", env_);
  EXPECT_EQ(r.status, 255);
  EXPECT_EQ(r.out, "Unable to open file " + dir_ + "/no/such/dir\\QX_DATA.DAT. (disk full ?)\n");
}

}  // namespace
}  // namespace qx_test
