// Sequencer index/data decoding and the screen-off bit.
#include "sim/vga_sequencer.h"

#include <gtest/gtest.h>

namespace sim {
namespace {

TEST(VgaSequencerTest, SixteenBitWriteToTheIndexPortLoadsARegister) {
  VgaSequencer seq;
  // The mode is loaded before the callback is attached, so the count below starts from a lit
  // screen and holds only what the later writes cause.
  seq.load_mode(true);
  int changes = 0;
  seq.on_change = [&changes] { ++changes; };
  seq.write16(VgaSequencer::kIndex, 0x2101);  // index 1, value 21h
  EXPECT_TRUE(seq.screen_off());
  EXPECT_EQ(seq.clocking_mode(), 0x21);
  seq.write8(VgaSequencer::kData, 0x23);  // still off: no change seen
  seq.write16(VgaSequencer::kIndex, 0x0101);
  EXPECT_FALSE(seq.screen_off());
  // One call for 21h, which sets bit 5, and one for 01h, which clears it; 23h differs from 21h
  // only in bit 1.
  EXPECT_EQ(changes, 2);
  EXPECT_EQ(seq.read8(VgaSequencer::kIndex), 1);
  EXPECT_EQ(seq.read8(VgaSequencer::kData), 0x01);
}

TEST(VgaSequencerTest, IndexDecodesThreeBitsAndMissingRegistersReadOnes) {
  VgaSequencer seq;
  seq.write8(VgaSequencer::kIndex, 0x0A);  // 0x0A AND 7 = 2: map mask
  seq.write8(VgaSequencer::kData, 0x05);
  seq.write8(VgaSequencer::kIndex, 2);
  EXPECT_EQ(seq.read8(VgaSequencer::kData), 0x05);
  seq.write8(VgaSequencer::kIndex, 6);
  // No register sits at index 6, so the value is dropped. It is the screen-off bit, which would
  // blank the screen if it landed in the clocking mode.
  seq.write8(VgaSequencer::kData, 0x20);
  EXPECT_EQ(seq.read8(VgaSequencer::kData), 0xFF);
  EXPECT_FALSE(seq.screen_off());
}

TEST(VgaSequencerTest, ModeSetTurnsTheScreenOn) {
  VgaSequencer seq;
  int changes = 0;
  seq.on_change = [&changes] { ++changes; };
  seq.write16(VgaSequencer::kIndex, 0x2001);
  seq.load_mode(true);
  EXPECT_FALSE(seq.screen_off());
  // The write of 20h blanks the screen and the mode set lights it again, each reported once.
  EXPECT_EQ(changes, 2);
}

}  // namespace
}  // namespace sim
