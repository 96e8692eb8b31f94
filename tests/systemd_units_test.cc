// The service units as cmake --install lays them out (into a scratch prefix), checked by
// systemd's own verifier: the service runs qx on the season script from the installed
// station directory with the environment file, takes qx's normal end (255) as success,
// starts only once the time service has synchronised the clock; the timer starts it each day and
// after a boot; qxweb.service runs the dashboard beside it from the same environment file.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "tests/external_tools.h"
#include "tests/station_fixture.h"

namespace qx_test {
namespace {

namespace fs = std::filesystem;

class SystemdUnitsTest : public StationTest {};

TEST_F(SystemdUnitsTest, InstalledUnitsPassSystemdsVerifier) {
  if (run_shell("systemd-analyze --version").status != 0)
    GTEST_SKIP() << "systemd-analyze cannot run here (Debian package systemd)";
  const std::string prefix = scratch() + "prefix";
  const Command install = run_shell("cmake --install " + shell_quote(QX_BUILD_DIR) + " --prefix " +
                                    shell_quote(prefix));
  ASSERT_EQ(install.status, 0) << install.output;

  const std::string units = prefix + "/lib/systemd/system/";
  const std::string service = read_file(units + "qx-station.service");
  const std::string timer = read_file(units + "qx-station.timer");
  for (const std::string& line :
       {"ExecStart=" + prefix + "/bin/qx -X ${QX_SEASON_SCRIPT}",
        "EnvironmentFile=" + prefix + "/etc/qx/station.env", std::string("SuccessExitStatus=255"),
        std::string("After=time-sync.target systemd-time-wait-sync.service local-fs.target"),
        std::string(
            "Wants=time-sync.target systemd-time-wait-sync.service systemd-timesyncd.service"),
        "ExecStartPre=-/bin/cp -rn " + prefix + "/share/qx/station/scripts/. ${QX_SCRIPT}/"})
    EXPECT_NE(service.find(line + "\n"), std::string::npos) << line << " in\n" << service;
  for (const char* line : {"OnCalendar=*-*-* 12:00:00", "OnBootSec=", "WantedBy=timers.target"})
    EXPECT_NE(timer.find(line), std::string::npos) << line;
  // qxweb beside it, on loopback unless the environment file says otherwise.
  const std::string web = read_file(units + "qxweb.service");
  for (const std::string& line :
       {"ExecStart=" + prefix + "/bin/qxweb --listen ${QXWEB_LISTEN} $QXWEB_OPTIONS",
        "EnvironmentFile=" + prefix + "/etc/qx/station.env", std::string("User=qx")})
    EXPECT_NE(web.find(line + "\n"), std::string::npos) << line << " in\n" << web;
  // What the service starts and copies in is there.
  for (const char* file :
       {"/bin/qx", "/bin/qxfile", "/bin/qxweb", "/share/qx/station/scripts/season",
        "/share/qx/station/files/QX_START.DAT"})
    EXPECT_TRUE(fs::exists(prefix + file)) << file;
  const std::string env = read_file(prefix + "/etc/qx/station.env");
  for (const char* line : {"QX_FILES=", "QX_SCRIPT=", "QX_LOG=", "QX_IMAGE=",
                           "QX_SEASON_SCRIPT=season", "QXWEB_LISTEN=127.0.0.1:8080"})
    EXPECT_NE(env.find(std::string("\n") + line), std::string::npos) << line;

  // The verifier names every fault (an unknown key, a missing program) on its output.
  const Command verify =
      run_shell("systemd-analyze verify --man=no " + shell_quote(units + "qx-station.service") +
                " " + shell_quote(units + "qx-station.timer") + " " +
                shell_quote(units + "qxweb.service") + " 2>&1");
  EXPECT_EQ(verify.status, 0) << verify.output;
  EXPECT_EQ(verify.output, "");
}

// The check is a real one: a unit with a fault fails it.
TEST_F(SystemdUnitsTest, TheVerifierFindsAFaultyUnit) {
  if (run_shell("systemd-analyze --version").status != 0)
    GTEST_SKIP() << "systemd-analyze cannot run here (Debian package systemd)";
  write_file("broken.service",
             "[Service]\nExecStart=" + scratch() + "missing/qx -X season\nSuccesExitStatus=255\n");
  const Command verify = run_shell("systemd-analyze verify --man=no " +
                                   shell_quote(scratch() + "broken.service") + " 2>&1");
  EXPECT_NE(verify.status, 0);
  EXPECT_NE(verify.output.find("SuccesExitStatus"), std::string::npos) << verify.output;
}

}  // namespace
}  // namespace qx_test
