// VBE functions of the video BIOS model: information blocks, mode sets, the window.
#include "sim/vbe_bios.h"

#include <gtest/gtest.h>

#include <cstring>

#include "sim/vbe_info_blocks.h"

namespace sim {
namespace {

// Drives the video BIOS model through its register interface and checks the results in registers,
// in the caller's buffer and in video memory. A test builds an adapter with make(), then issues
// functions with call(), which points ES:DI at the shared block and returns the registers as the
// BIOS left them. The memory, DAC and sequencer are declared before bios, so they are still alive
// when its destructor unmaps the window.
class VbeBiosTest : public ::testing::Test {
 protected:
  void make(const VbeConfig& config) {
    bios = std::make_unique<VbeBios>(config, memory, dac, sequencer);
  }
  platform::Regs call(uint16_t ax, uint16_t bx = 0, uint16_t cx = 0, uint16_t dx = 0) {
    platform::Regs r;
    r.ax = ax;
    r.bx = bx;
    r.cx = cx;
    r.dx = dx;
    r.es_di = block;
    bios->call(r);
    return r;
  }
  // Uses the default window segment, so it suits only configurations that keep 0xA000.
  uint8_t* window_byte(uint16_t offset) { return memory.at(platform::FarPtr{0xA000, offset}); }

  platform::ConventionalMemory memory;
  VgaDac dac;
  VgaSequencer sequencer;
  std::unique_ptr<VbeBios> bios;
  // Exactly the size of either information block, which the BIOS copies whole.
  uint8_t block[256] = {};
};

TEST_F(VbeBiosTest, ControllerInformation) {
  make(VbeConfig{});
  EXPECT_EQ(call(0x4F00).ax, 0x004F);
  VbeControllerInfo info;
  std::memcpy(&info, block, sizeof info);
  EXPECT_EQ(std::string(info.signature, 4), "VESA");
  EXPECT_EQ(info.version, 0x0102);
  EXPECT_EQ(info.total_memory, 8);  // 512 KB
  // Follows the returned far pointer as a program would: segment from the high half, offset from
  // the low half.
  const uint8_t* modes =
      memory.at(platform::FarPtr{uint16_t(info.mode_list >> 16), uint16_t(info.mode_list)});
  // One mode, then the end mark, each read low byte first.
  EXPECT_EQ(modes[0] | modes[1] << 8, 0x0101);
  EXPECT_EQ(modes[2] | modes[3] << 8, 0xFFFF);
  const char* oem = reinterpret_cast<const char*>(
      memory.at(platform::FarPtr{uint16_t(info.oem_string >> 16), uint16_t(info.oem_string)}));
  EXPECT_GT(std::strlen(oem), 0u);
}

TEST_F(VbeBiosTest, ModeInformation) {
  struct Case {
    VbeConfig config;
    uint16_t attributes, granularity, segment;
  };
  const Case cases[] = {
      {VbeConfig{}, 0x1B, 64, 0xA000},
      {VbeConfig{.granularity_kb = 4}, 0x1B, 4, 0xA000},
      {VbeConfig{.window_segment = 0xB000}, 0x1B, 64, 0xB000},
      {VbeConfig{.memory_kb = 256}, 0x1A, 64, 0xA000},  // listed, but cannot be set here
  };
  for (const Case& c : cases) {
    make(c.config);
    // The 256 KB case must succeed here as well: the mode is known even though setting it would
    // fail.
    ASSERT_EQ(call(0x4F01, 0, 0x0101).ax, 0x004F);
    VbeModeInfo info;
    std::memcpy(&info, block, sizeof info);
    EXPECT_EQ(info.mode_attributes, c.attributes);
    EXPECT_EQ(info.granularity_kb, c.granularity);
    EXPECT_EQ(info.window_kb, 64);
    EXPECT_EQ(info.window_a_segment, c.segment);
    EXPECT_EQ(info.window_a_attributes, 0x07);
    EXPECT_EQ(info.bytes_per_line, 640);
    EXPECT_EQ(info.width, 640);
    EXPECT_EQ(info.height, 480);
    EXPECT_EQ(info.bits_per_pixel, 8);
    EXPECT_EQ(info.memory_model, 4);
  }
  // The last adapter built still knows mode 0x101, so this failure comes from the mode number
  // alone.
  EXPECT_EQ(call(0x4F01, 0, 0x0103).ax, 0x014F);
  make(VbeConfig{.has_mode_101 = false});
  EXPECT_EQ(call(0x4F01, 0, 0x0101).ax, 0x014F);
}

TEST_F(VbeBiosTest, ModeSetClearsMemoryAndLoadsTheDefaultPalette) {
  make(VbeConfig{});
  std::vector<uint16_t> modes;
  // Set after make(), because the callback belongs to the adapter object that make() creates.
  bios->on_mode_set = [&modes](uint16_t m) { modes.push_back(m); };
  EXPECT_EQ(call(0x4F03).bx, 3);
  bios->video_memory()[100] = 1;
  // Gives entry 100 a colour unlike its default, so the palette comparison below proves that a
  // reload took place.
  dac.write8(VgaDac::kDacWriteIndex, 100);
  for (uint8_t v : {1, 2, 3}) dac.write8(VgaDac::kDacData, v);

  EXPECT_EQ(call(0x4F02, 0x8101).ax, 0x004F);  // bit 15: memory kept
  EXPECT_EQ(bios->video_memory()[100], 1);
  // Bit 15 protects video memory only; the palette is reloaded regardless.
  EXPECT_EQ(dac.entries(), vga_default_palette());
  EXPECT_EQ(call(0x4F02, 0x0101).ax, 0x004F);
  EXPECT_EQ(bios->video_memory()[100], 0);
  EXPECT_EQ(call(0x4F03).bx, 0x0101);
  EXPECT_EQ(call(0x4F02, 0x4101).ax, 0x014F);  // no linear frame buffer
  EXPECT_EQ(call(0x4F02, 0x0103).ax, 0x014F);
  EXPECT_EQ(call(0x4F02, 0x0003).ax, 0x004F);
  EXPECT_EQ(call(0x4F03).bx, 3);
  // The two refused calls leave no entry, and the first mode is reported without its bit 15.
  EXPECT_EQ(modes, (std::vector<uint16_t>{0x0101, 0x0101, 0x0003}));

  // 256 KB is 262144 bytes, short of the 307200 that one screen takes.
  make(VbeConfig{.memory_kb = 256});
  EXPECT_EQ(call(0x4F02, 0x0101).ax, 0x014F);
  EXPECT_EQ(call(0x4F03).bx, 3);
}

TEST_F(VbeBiosTest, WindowShowsMemoryAtItsPosition) {
  make(VbeConfig{.granularity_kb = 4});
  ASSERT_EQ(call(0x4F02, 0x0101).ax, 0x004F);
  // Position 17 is no multiple of 16, so this window starts off a 64 KB boundary, at byte 69632.
  EXPECT_EQ(call(0x4F05, 0x0000, 0, 17).ax, 0x004F);
  *window_byte(0) = 0x11;
  *window_byte(0xFFFF) = 0x22;
  // Bytes written through the window appear in video memory, at both its first and last address.
  EXPECT_EQ(bios->video_memory()[17 * 4096], 0x11);
  EXPECT_EQ(bios->video_memory()[17 * 4096 + 0xFFFF], 0x22);
  EXPECT_EQ(call(0x4F05, 0x0100).dx, 17);

  EXPECT_EQ(call(0x4F05, 0x0000, 0, 113).ax, 0x014F);  // 452 KB + 64 KB > 512 KB
  EXPECT_EQ(call(0x4F05, 0x0001, 0, 0).ax, 0x014F);    // no window B
  // Neither refused call moved the window.
  EXPECT_EQ(bios->window_position(), 17);
  EXPECT_EQ(call(0x4F05, 0x0000, 0, 112).ax, 0x004F);  // the last whole window
}

TEST_F(VbeBiosTest, WithoutVbeOrForOtherServicesRegistersComeBackUnchanged) {
  make(VbeConfig{.present = false});
  // An unchanged AX is how a caller sees that VBE is absent, since success would put 0x004F there.
  for (uint16_t ax : {0x4F00, 0x4F01, 0x4F02, 0x4F03, 0x4F05})
    EXPECT_EQ(call(ax, 0x0101, 0x0101).ax, ax);
  make(VbeConfig{});
  // AH is 0 here, so the call is not a VBE function and is ignored even with VBE present.
  EXPECT_EQ(call(0x0003).ax, 0x0003);
  EXPECT_EQ(call(0x4F09).ax, 0x014F);  // a VBE function this adapter lacks
}

}  // namespace
}  // namespace sim
