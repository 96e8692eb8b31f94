// Palette DAC port protocol.
#include "sim/vga_dac.h"

#include <gtest/gtest.h>

namespace sim {
namespace {

// Loads two triples starting at the last entry and reads them back through the ports, covering
// index wrap, the 6-bit limit, change notices and the state port.
TEST(VgaDacTest, TriplesLoadConsecutiveEntriesAndReadBack) {
  VgaDac dac;
  int changes = 0;
  dac.on_change = [&changes] { ++changes; };
  dac.write8(VgaDac::kDacWriteIndex, 255);
  // 0x44 keeps its low six bits and becomes 4; 0xFF becomes 63.
  for (uint8_t v : {1, 2, 3, 0x44, 0xFF, 6}) dac.write8(VgaDac::kDacData, v);
  // One notice for each complete triple, not for each byte.
  EXPECT_EQ(changes, 2);
  EXPECT_EQ(dac.entries()[255], (Rgb6{1, 2, 3}));
  EXPECT_EQ(dac.entries()[0], (Rgb6{4, 63, 6}));   // wrapped; 6 bits kept
  EXPECT_EQ(dac.read8(VgaDac::kDacReadIndex), 0);  // state: writing

  dac.write8(VgaDac::kDacReadIndex, 255);
  EXPECT_EQ(dac.read8(VgaDac::kDacReadIndex), 3);  // state: reading
  uint8_t got[6];
  for (uint8_t& g : got) g = dac.read8(VgaDac::kDacData);
  EXPECT_EQ(std::vector<uint8_t>(got, got + 6), (std::vector<uint8_t>{1, 2, 3, 4, 63, 6}));
}

TEST(VgaDacTest, WriteIndexRestartsATriple) {
  VgaDac dac;
  dac.write8(VgaDac::kDacWriteIndex, 10);
  dac.write8(VgaDac::kDacData, 9);
  // Abandons the triple begun for entry 10, so 7 is taken as red of entry 20.
  dac.write8(VgaDac::kDacWriteIndex, 20);
  for (uint8_t v : {7, 8, 9}) dac.write8(VgaDac::kDacData, v);
  EXPECT_EQ(dac.entries()[10], vga_default_palette()[10]);
  EXPECT_EQ(dac.entries()[20], (Rgb6{7, 8, 9}));
}

TEST(VgaDacTest, PixelMaskSelectsTheEntryShownAndDefaultsReturn) {
  VgaDac dac;
  dac.write8(VgaDac::kPixelMask, 0x0F);
  // 0x1F & 0x0F selects entry 0x0F.
  EXPECT_EQ(dac.colour_of(0x1F), vga_default_palette()[0x0F]);
  dac.write8(VgaDac::kDacWriteIndex, 1);
  // Alters an entry as well, so the last check fails if only the mask is restored.
  for (uint8_t v : {7, 8, 9}) dac.write8(VgaDac::kDacData, v);
  dac.load_default_palette();
  EXPECT_EQ(dac.colour_of(0x1F), vga_default_palette()[0x1F]);
  EXPECT_EQ(dac.entries(), vga_default_palette());
}

}  // namespace
}  // namespace sim
