// Graphics mode entry, its failures, the palette it leaves and bank selection.
#include "display/vesa.h"

#include <fcntl.h>

#include <vector>

#include "display/video_mode.h"
#include "platform/console.h"
#include "platform/machine.h"
#include "platform/pc.h"
#include "sim/display_adapter.h"
#include "sim/vga_palette.h"
#include "tests/station_fixture.h"

namespace display {
namespace {

// Runs graphics mode entry and bank switching against the simulated adapter. build_machine sets up
// an adapter with chosen settings, graphics_init enters the mode, and spy_on_window_positions then
// records the positions that set_bank sends through interrupt 10h. The spy holds a reference to
// the current adapter's BIOS, so it is installed again after each build_machine.
class VesaTest : public qx_test::StationTest {
 protected:
  // Window positions the station asks the adapter for, in order.
  void spy_on_window_positions() {
    sim::VbeBios& bios = hardware().display->bios;
    platform::machine().services.install(0x10, [this, &bios](platform::Regs& r) {
      bool set_window = r.ax == 0x4F05 && r.bx == 0;
      // Copied before the BIOS runs, because the call works on the same registers.
      uint16_t position = r.dx;
      bios.call(r);
      if (set_window) positions.push_back(position);
    });
  }
  std::vector<uint16_t> positions;
};

sim::Rgb6 read_dac(uint8_t index) {
  // Port 0x3C7 takes the index to read from, and three reads of 0x3C9 then give red, green and
  // blue in that order.
  platform::out8(0x3C7, index);
  sim::Rgb6 c;
  c.red = platform::in8(0x3C9);
  c.green = platform::in8(0x3C9);
  c.blue = platform::in8(0x3C9);
  return c;
}

TEST_F(VesaTest, GraphicsInitEntersTheModeWithTheGreyRampOverTheDefaultPalette) {
  // A bank other than kNoBank, so that the check below shows graphics_init resetting it.
  current_bank = 3;
  graphics_init();
  EXPECT_EQ(get_video_mode(), kGraphicsMode);
  EXPECT_EQ(current_bank, kNoBank);
  for (int i = 0; i < 256; ++i) {
    uint8_t level = static_cast<uint8_t>(i);
    sim::Rgb6 expected = i < 64 ? sim::Rgb6{level, level, level} : sim::vga_default_palette()[i];
    EXPECT_EQ(read_dac(level), expected) << "entry " << i;
  }
  EXPECT_EQ(take_output(), "");
}

TEST_F(VesaTest, AdapterWithoutTheModeEndsTheProgramWithStatusZero) {
  struct Case {
    const char* settings;
    const char* message;
  };
  // One setting for each exit of graphics_init, in the order it reaches them. The last fails
  // because 256 KB cannot hold the 307200 bytes of the screen.
  const Case cases[] = {
      {"vbe.present = 0\n", "^VESA driver not found\n$"},
      {"vbe.mode_101 = 0\n", "^This mode not supported 1\n$"},
      {"vbe.window_segment = 0xB000\n", "^This mode not supported 2\n$"},
      {"vbe.memory_kb = 256\n", "^This mode not supported 3\n$"},
  };
  for (const Case& c : cases) {
    build_machine(c.settings);
    EXPECT_EXIT(
        {
          platform::console().open(open("/dev/null", O_RDONLY), stderr, stderr);
          graphics_init();
        },
        testing::ExitedWithCode(0), c.message)
        << c.settings;
    EXPECT_EQ(get_video_mode(), kTextMode);
  }
}

TEST_F(VesaTest, BankPositionsFollowTheWindowGranularity) {
  struct Case {
    const char* granularity;
    std::vector<uint16_t> positions;  // for banks 1, 4, 7, 9 (9 AND 7 = 1)
  };
  // A bank is 64 / granularity units: with 4 KB units bank 7 goes to 7 * 16 = 112.
  const Case cases[] = {{"64", {1, 4, 7, 1}}, {"4", {16, 64, 112, 16}}, {"16", {4, 16, 28, 4}}};
  for (const Case& c : cases) {
    build_machine(std::string("vbe.granularity = ") + c.granularity + "\n");
    graphics_init();
    spy_on_window_positions();
    for (uint16_t bank : {1, 4, 7, 9}) set_bank(bank);
    EXPECT_EQ(positions, c.positions) << c.granularity;
    EXPECT_EQ(hardware().display->bios.window_position(), c.positions.back());
    positions.clear();
  }
}

TEST_F(VesaTest, SameBankIsNotSelectedAgain) {
  graphics_init();
  spy_on_window_positions();
  set_bank(2);
  set_bank(2);
  set_bank(3);
  // Forgetting the bank makes the next set_bank(3) reach the adapter again, hence two 3s.
  current_bank = kNoBank;
  set_bank(3);
  EXPECT_EQ(positions, (std::vector<uint16_t>{2, 3, 3}));
}

TEST_F(VesaTest, WindowShowsVideoMemoryAtTheBankOffset) {
  build_machine("vbe.granularity = 4\n");
  graphics_init();
  set_bank(2);
  *window(0x1234) = 0x5A;
  EXPECT_EQ(hardware().display->bios.video_memory()[2 * 0x10000 + 0x1234], 0x5A);
}

}  // namespace
}  // namespace display
