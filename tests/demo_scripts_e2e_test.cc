// The demo's night script as a user runs it in a station directory of their own (not the
// demo directory): qxfile is found on the PATH, the keogram is rebuilt after the images.
#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>

#include "tests/png_reader.h"
#include "tests/site_fixture.h"

namespace qx_test {
namespace {

class DemoScriptTest : public SiteTest {};

TEST_F(DemoScriptTest, NightRebuildsTheKeogramFromAnyStationDirectory) {
  write_file("FILES/QX_START.DAT", read_file(QX_SOURCE_DIR "/tools/demo/files/QX_START.DAT"));
  write_file("SCRIPTS/night", read_file(QX_SOURCE_DIR "/tools/demo/scripts/night"));
  use_settings("sky.scene = test\n", "2026-01-10 22:00:00");
  Environment e = env();
  e.vars["PATH"] = std::string(QX_BUILD_DIR) + ":/usr/bin:/bin";
  const std::string keogram = scratch() + "keogram.png";
  PtySession s("qx", {"-X", "night"}, e);
  // Until the first keogram is there, or the tool (or the shell looking for it) complains.
  for (int i = 0; i < 600 && !std::filesystem::exists(keogram); ++i)
    if (s.wait_for("qxfile:", 0.1)) break;
  EXPECT_EQ(s.screen().find("qxfile:"), std::string::npos) << s.screen();
  auto png = read_png(keogram);
  ASSERT_TRUE(png) << s.screen();
  EXPECT_GT(png->width, 0);
  s.send_signal(SIGINT);  // ends the night's loop
  ASSERT_TRUE(s.wait_for("*", 30)) << s.screen();
  s.type("\x1a");
  EXPECT_EQ(s.wait_exit(), 255);
}

}  // namespace
}  // namespace qx_test
