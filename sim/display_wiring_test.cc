// The display adapter's QX_SIM keys: accepted values reach the adapter, bad ones stop
// the start with a message naming the line.
#include "sim/display_wiring.h"

#include <gtest/gtest.h>

#include "sim/station_machine.h"

namespace sim {
namespace {

std::string build(const std::string& text) {
  platform::Settings settings;
  EXPECT_TRUE(settings.load_text("clock.virtual = 1\n" + text, "sim.txt"));
  return build_station_machine(settings);
}

TEST(DisplayWiringTest, KeysConfigureTheAdapter) {
  ASSERT_EQ(build("vbe.granularity = 16\nvbe.memory_kb = 1024\nvbe.window_segment = 0xB000\n"), "");
  const VbeConfig& c = display_adapter().bios.config();
  EXPECT_EQ(c.granularity_kb, 16);
  EXPECT_EQ(c.memory_kb, 1024u);
  EXPECT_EQ(c.window_segment, 0xB000);
  EXPECT_EQ(display_adapter().bios.video_memory_bytes(), 1024u * 1024);
  // A second build replaces the current adapter, so the defaults are read through a new lookup and
  // not through c, which belongs to the first machine.
  ASSERT_EQ(build(""), "");
  EXPECT_EQ(display_adapter().bios.config().granularity_kb, 64);
  EXPECT_TRUE(display_adapter().bios.config().present);
}

TEST(DisplayWiringTest, BadValuesAreRefused) {
  const char* bad[] = {"vbe.granularity = 2\n",
                       "vbe.window_segment = 0xA080\n",
                       "vbe.window_segment = 0x9000\n",
                       "vbe.memory_kb = 100\n",
                       "vbe.present = 2\n",
                       "screen.window = yes\n"};
  for (const char* line : bad) {
    std::string problem = build(std::string("# display\n") + line);
    EXPECT_NE(problem.find("sim.txt' line 3"), std::string::npos) << line << problem;
  }
}

}  // namespace
}  // namespace sim
