// The display adapter's QX_SIM keys: accepted values reach the adapter, bad ones stop
// the start with a message naming the line.
#include "sim/display_adapter.h"

#include <gtest/gtest.h>

#include "sim/station_machine.h"

namespace sim {
namespace {

BuiltMachine build(const std::string& text) {
  platform::Settings settings;
  EXPECT_TRUE(settings.load_text("clock.virtual = 1\n" + text, "sim.txt"));
  return build_station_machine(settings);
}

TEST(DisplayAdapterTest, KeysConfigureTheAdapter) {
  BuiltMachine built =
      build("vbe.granularity = 16\nvbe.memory_kb = 1024\nvbe.window_segment = 0xB000\n");
  ASSERT_EQ(built.problem, "");
  // A reference into built.machine, so built has to outlive the checks on it.
  const VbeBios& bios = built.machine.display->bios;
  EXPECT_EQ(bios.config().granularity_kb, 16);
  EXPECT_EQ(bios.config().memory_kb, 1024u);
  EXPECT_EQ(bios.config().window_segment, 0xB000);
  EXPECT_EQ(bios.video_memory_bytes(), 1024u * 1024);
  BuiltMachine defaults = build("");
  ASSERT_EQ(defaults.problem, "");
  EXPECT_EQ(defaults.machine.display->bios.config().granularity_kb, 64);
  EXPECT_TRUE(defaults.machine.display->bios.config().present);
}

TEST(DisplayAdapterTest, BadValuesAreRefused) {
  // 0xA080 is in range but off the 4 KB boundary, 0x9000 is below the range, and 100 is no
  // multiple of 64.
  const char* bad[] = {"vbe.granularity = 2\n",
                       "vbe.window_segment = 0xA080\n",
                       "vbe.window_segment = 0x9000\n",
                       "vbe.memory_kb = 100\n",
                       "vbe.present = 2\n",
                       "screen.window = yes\n"};
  for (const char* line : bad) {
    std::string problem = build(std::string("# display\n") + line).problem;
    EXPECT_NE(problem.find("sim.txt' line 3"), std::string::npos) << line << problem;
  }
}

}  // namespace
}  // namespace sim
