// Pixels, lines, row copies and the screen clear, checked byte by byte in video memory.
#include "display/draw.h"

#include <algorithm>
#include <numeric>
#include <vector>

#include "display/vesa.h"
#include "platform/machine.h"
#include "sim/display_adapter.h"
#include "tests/station_fixture.h"

namespace display {
namespace {

// Runs the drawing calls on a simulated VESA adapter and judges them by the bytes left in its
// video memory and by the bank switches they asked for. enter_graphics has to come first: it
// builds the machine, enters mode 0x101 and only then hooks int 10h, so the calls made by
// graphics_init are not recorded. Each later window switch goes on to the BIOS and adds one entry
// to both record vectors. Those grow across repeated enter_graphics calls, so a test that compares
// them more than once clears them in between.
class DrawTest : public qx_test::StationTest {
 protected:
  void enter_graphics(const std::string& settings = "") {
    build_machine(settings);
    graphics_init();
    sim::VbeBios& bios = hardware().display->bios;
    platform::machine().services.install(0x10, [this, &bios](platform::Regs& r) {
      // The request is read before bios.call, because the BIOS puts its status in AX (0x004F on
      // success) and the function number is gone afterwards.
      bool set_window = r.ax == 0x4F05 && r.bx == 0;
      uint16_t position = r.dx;
      bios.call(r);
      if (set_window) positions.push_back(position);
      if (set_window) blanked_at_switch.push_back(hardware().display->sequencer.screen_off());
    });
  }
  const uint8_t* vram() const { return hardware().display->bios.video_memory(); }
  size_t vram_bytes() const { return hardware().display->bios.video_memory_bytes(); }
  // Offsets of video memory that differ from 0, as [first, last + 1) runs.
  std::vector<std::pair<size_t, size_t>> painted() const {
    std::vector<std::pair<size_t, size_t>> runs;
    for (size_t i = 0; i < vram_bytes(); ++i) {
      if (!vram()[i]) continue;
      // A painted byte directly after the last run extends it, so offsets 0 to 255 give the single
      // run {0, 256}. A byte painted with colour 0 cannot be told from an untouched one, so tests
      // draw with non-zero values.
      if (!runs.empty() && runs.back().second == i) {
        ++runs.back().second;
      } else {
        runs.push_back({i, i + 1});
      }
    }
    return runs;
  }

  std::vector<uint16_t> positions;
  std::vector<bool> blanked_at_switch;
};

using Runs = std::vector<std::pair<size_t, size_t>>;

TEST_F(DrawTest, HlineEndIsExclusive) {
  enter_graphics();
  hline(0, 256, 0, 7);
  EXPECT_EQ(painted(), (Runs{{0, 256}}));
  EXPECT_EQ(vram()[255], 7);
  // Empty and reversed spans on row 1 must add no run from offset 640 on.
  hline(10, 10, 1, 7);
  hline(10, 5, 1, 7);
  EXPECT_EQ(painted(), (Runs{{0, 256}}));
}

TEST_F(DrawTest, RowAcrossTheBankBoundarySwitchesOnce) {
  // Row 102 starts at 65280: 256 bytes lie in bank 0, 384 in bank 1.
  std::vector<uint8_t> source(640);
  std::iota(source.begin(), source.end(), 1);  // 1..255, 0, 1, ...: wraps at 256
  // A 0 in the source would look unpainted and split the expected run in two.
  std::replace(source.begin(), source.end(), uint8_t{0}, uint8_t{0xEE});
  for (const char* granularity : {"64", "4"}) {
    // DX counts granularity units: bank 1 is 64 / 64 = 1 unit at 64 KB but 64 / 4 = 16 units at 4
    // KB.
    std::vector<uint16_t> expected = {0, uint16_t(std::string(granularity) == "4" ? 16 : 1)};

    enter_graphics(std::string("vbe.granularity = ") + granularity + "\n");
    hline(0, 640, 102, 9);
    EXPECT_EQ(painted(), (Runs{{65280, 65920}})) << granularity;
    EXPECT_EQ(positions, expected) << granularity;
    positions.clear();

    // Entering graphics again resets current_bank to kNoBank, so blit_rows has to select bank 0
    // itself and the same two positions are expected.
    enter_graphics(std::string("vbe.granularity = ") + granularity + "\n");
    blit_rows(0, 102, 640, 1, source.data());
    EXPECT_TRUE(std::equal(source.begin(), source.end(), vram() + 65280)) << granularity;
    EXPECT_EQ(painted(), (Runs{{65280, 65920}})) << granularity;
    EXPECT_EQ(positions, expected) << granularity;
    positions.clear();
  }
}

TEST_F(DrawTest, BlitRowsTakesConsecutiveSourceRows) {
  enter_graphics();
  const uint8_t source[] = {1, 2, 3, 4, 5, 6};
  blit_rows(10, 20, 3, 2, source);
  EXPECT_EQ(painted(), (Runs{{20 * 640 + 10, 20 * 640 + 13}, {21 * 640 + 10, 21 * 640 + 13}}));
  EXPECT_EQ(vram()[20 * 640 + 10], 1);
  EXPECT_EQ(vram()[21 * 640 + 12], 6);
  // A zero width or a zero height draws nothing, so the two runs from before remain the only ones.
  blit_rows(0, 0, 0, 5, source);
  blit_rows(0, 0, 5, 0, source);
  EXPECT_EQ(painted().size(), 2u);
}

TEST_F(DrawTest, VlineAndPixels) {
  enter_graphics();
  vline(5, 100, 103, 4);
  EXPECT_EQ(current_bank, kNoBank);
  put_pixel(639, 479, 8);
  EXPECT_EQ(painted(), (Runs{{100 * 640 + 5, 100 * 640 + 6},
                             {101 * 640 + 5, 101 * 640 + 6},
                             {102 * 640 + 5, 102 * 640 + 6},
                             {307199, 307200}}));
  EXPECT_EQ(vram()[307199], 8);
}

TEST_F(DrawTest, VlineSelectsABankWhereTheColumnEntersIt) {
  // Column 10, rows 90..119: rows up to 102 end below 64 KB (102 * 640 + 10 = 65290),
  // row 103 starts bank 1.
  enter_graphics();
  vline(10, 90, 120, 5);
  Runs column;
  for (size_t y = 90; y < 120; ++y) column.push_back({y * 640 + 10, y * 640 + 11});
  EXPECT_EQ(painted(), column);
  // Thirty pixels take two selections: 13 rows in bank 0, then 17 in bank 1.
  EXPECT_EQ(positions, (std::vector<uint16_t>{0, 1}));
  EXPECT_EQ(current_bank, kNoBank);
  positions.clear();

  // Far above the screen the offsets wrap: row -32768 of column -5 lies at 0xFFFB of
  // bank 0xFEBF (selected as 7), rows -32767 and -32766 in bank 0xFEC0 (selected as 0),
  // a bank never current, so selected again for each pixel.
  vline(-5, -32768, -32765, 3);
  // set_bank compares the full bank number but stores it AND 7, so 0xFEC0 never equals the stored
  // 0 and both pixels trigger a switch.
  EXPECT_EQ(positions, (std::vector<uint16_t>{7, 0, 0}));
  EXPECT_EQ(vram()[7 * 0x10000 + 0xFFFB], 3);
  EXPECT_EQ(vram()[635], 3);
  EXPECT_EQ(vram()[1275], 3);
}

TEST_F(DrawTest, ClearScreenBlanksWhileClearingAndLeavesTheDisplayOn) {
  enter_graphics();
  sim::VgaSequencer& sequencer = hardware().display->sequencer;
  uint8_t clocking = sequencer.clocking_mode();
  // The fill covers all five banks, 327680 bytes, so any of the 307200 screen bytes that
  // clear_screen misses still reads 0xAA.
  std::fill_n(hardware().display->bios.video_memory(), 5 * 0x10000, uint8_t{0xAA});
  clear_screen();
  EXPECT_TRUE(std::all_of(vram(), vram() + 640 * 480, [](uint8_t b) { return b == 0; }));
  EXPECT_EQ(positions, (std::vector<uint16_t>{0, 1, 2, 3, 4}));
  EXPECT_EQ(blanked_at_switch, std::vector<bool>(5, true));
  EXPECT_FALSE(sequencer.screen_off());
  // Compares the whole clocking register, so a change to bits other than the blanking one would
  // show too.
  EXPECT_EQ(sequencer.clocking_mode(), clocking);
}

TEST_F(DrawTest, DrawingOffTheScreenStaysInVideoMemory) {
  enter_graphics();
  put_pixel(-1, -1, 1);  // offset -641: bank 0xFFFF AND 7, address 0xFD7F
  EXPECT_EQ(vram()[7 * 0x10000 + 0xFD7F], 1);
  put_pixel(32767, 32767, 1);
  // 65535 pixels starting at address 0x8000 of a bank, so the line has to carry on into the next
  // bank.
  hline(-32768, 32767, -32768, 2);
  vline(-5, -32768, -32000, 3);
  std::vector<uint8_t> source(32767, 4);
  blit_rows(32767, 32766, 32767, 1, source.data());
  blit_rows(-32768, 470, 32767, 1, source.data());
  // Conventional memory on both sides of the window is untouched.
  platform::ConventionalMemory& memory = platform::machine().memory;
  const uint8_t* below = memory.at(platform::FarPtr{0x9000, 0});
  const uint8_t* above = memory.at(platform::FarPtr{0xB000, 0});
  // The segments adjoin the window: one byte before it is the last of 0x9000, one byte past it the
  // first of 0xB000. All colours drawn are non-zero, so a stray write would show.
  EXPECT_TRUE(std::all_of(below, below + 0x10000, [](uint8_t b) { return b == 0; }));
  EXPECT_TRUE(std::all_of(above, above + 0x10000, [](uint8_t b) { return b == 0; }));
}

}  // namespace
}  // namespace display
