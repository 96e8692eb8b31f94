// The display adapter's QX_SIM keys: accepted values reach the adapter, bad ones stop
// the start with a message naming the line.
#include "sim/display_adapter.h"

#include <gtest/gtest.h>

#include <array>
#include <vector>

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

// What the station can read back from the adapter: the sequencer's registers, the DAC's
// mask, state and palette, the BIOS's mode and window, video memory through the window.
std::vector<int> read_back(platform::Machine& m) {
  constexpr uint16_t kSequencer = StationMachine::kPorts.vga_sequencer;
  constexpr uint16_t kDac = StationMachine::kPorts.vga_dac;
  std::vector<int> seen;
  for (uint8_t index = 0; index < 5; ++index) {
    m.bus.write8(kSequencer, index);
    seen.push_back(m.bus.read8(kSequencer + 1));
  }
  seen.push_back(m.bus.read8(kDac + VgaDac::kPixelMask));
  seen.push_back(m.bus.read8(kDac + VgaDac::kDacReadIndex));
  m.bus.write8(kDac + VgaDac::kDacReadIndex, 0);
  for (int component = 0; component < 256 * 3; ++component)
    seen.push_back(m.bus.read8(kDac + VgaDac::kDacData));
  for (uint16_t ax : {0x4F03, 0x4F05}) {
    platform::Regs r;
    r.ax = ax;
    r.bx = ax == 0x4F05 ? 0x0100 : 0;  // get the position of window A
    m.services.call(StationMachine::kPorts.video_bios, r);
    seen.insert(seen.end(), {r.ax, r.bx, r.dx});
  }
  for (uint16_t offset : {0, 0x1234, 0xFFFF}) seen.push_back(*m.memory.at({0xA000, offset}));
  return seen;
}

TEST(DisplayAdapterTest, APowerOnResetAfterUseReadsBackAsAFreshAdapter) {
  BuiltMachine built = build("");
  ASSERT_EQ(built.problem, "");
  platform::Machine& m = platform::machine();
  const std::vector<int> fresh = read_back(m);

  // Graphics mode, the window moved, a palette entry, a sequencer register, the picture.
  for (auto [ax, bx, dx] :
       {std::array<uint16_t, 3>{0x4F02, 0x0101, 0}, std::array<uint16_t, 3>{0x4F05, 0x0000, 2}}) {
    platform::Regs r;
    r.ax = ax;
    r.bx = bx;
    r.dx = dx;
    m.services.call(StationMachine::kPorts.video_bios, r);
    ASSERT_EQ(r.ax, 0x004F);
  }
  m.bus.write8(StationMachine::kPorts.vga_dac + VgaDac::kDacWriteIndex, 7);
  for (uint8_t v : {1, 2, 3}) m.bus.write8(StationMachine::kPorts.vga_dac + VgaDac::kDacData, v);
  m.bus.write8(StationMachine::kPorts.vga_sequencer, 1);
  m.bus.write8(StationMachine::kPorts.vga_sequencer + 1, VgaSequencer::kScreenOff);
  *m.memory.at({0xA000, 0x1234}) = 0x77;
  ASSERT_NE(read_back(m), fresh);

  built.machine.display->power_on_reset();
  EXPECT_EQ(read_back(m), fresh);
  EXPECT_EQ(built.machine.display->monitor.pictures_written(), 0);
  // The window at position 0 again, onto zeroed video memory.
  EXPECT_EQ(built.machine.display->bios.video_memory()[2 * 65536 + 0x1234], 0);
}

}  // namespace
}  // namespace sim
