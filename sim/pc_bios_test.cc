// BIOS model: the serial table, int 14h and the default handler of unclaimed interrupts.
#include "sim/pc_bios.h"

#include <gtest/gtest.h>

#include "platform/pc.h"
#include "tests/station_fixture.h"

namespace sim {
namespace {

using PcBiosTest = qx_test::StationTest;

TEST_F(PcBiosTest, TheDataAreaListsTheTwoSerialPorts) {
  EXPECT_EQ(platform::peek16(platform::FarPtr{0x40, 0}), 0x3F8);
  EXPECT_EQ(platform::peek16(platform::FarPtr{0x40, 2}), 0x2F8);
  EXPECT_EQ(platform::peek16(platform::FarPtr{0x40, 4}), 0);
  EXPECT_EQ((platform::peek16(platform::FarPtr{0x40, 0x10}) >> 9) & 7, 2);
  EXPECT_EQ(platform::in8(0x21), kBiosInterruptMask);
}

TEST_F(PcBiosTest, InitialisationProgramsRateAndFrameAndTurnsInterruptsOff) {
  platform::out8(0x2F8 + 1, 0x0F);
  platform::Regs regs;
  regs.ax = 0x00E7;
  regs.dx = 1;
  platform::int86(0x14, regs);
  EXPECT_EQ(regs.ah() & 0x60, 0x60);  // line status: transmitter empty
  EXPECT_EQ(platform::in8(0x2F8 + 3), 0x07);
  EXPECT_EQ(platform::in8(0x2F8 + 1), 0x00);
  platform::out8(0x2F8 + 3, 0x87);
  EXPECT_EQ(platform::in8(0x2F8), 12);  // 9600 baud
  EXPECT_EQ(platform::in8(0x2F8 + 1), 0);

  regs.ax = 0x0043;  // 300 baud, 8 data bits, 1 stop bit
  regs.dx = 0;
  platform::int86(0x14, regs);
  platform::out8(0x3F8 + 3, 0x83);
  EXPECT_EQ(platform::in8(0x3F8) | platform::in8(0x3F8 + 1) << 8, 0x180);
}

TEST_F(PcBiosTest, APortThatIsNotThereAnswersWithATimeOut) {
  build_machine("com.1.present = 0\n");
  platform::Regs regs;
  regs.ax = 0x00E7;
  regs.dx = 1;
  platform::int86(0x14, regs);
  EXPECT_EQ(regs.ah(), 0x80);
  EXPECT_EQ(platform::in8(0x2F8 + 3), 0xFF);  // nothing on the bus
}

TEST_F(PcBiosTest, AnInterruptNobodyClaimedIsMaskedAndEnded) {
  platform::out8(0x21, kBiosInterruptMask & ~0x10);  // IRQ4 on, with no driver
  platform::out8(0x3F8 + 4, 0x08);                   // OUT2
  platform::out8(0x3F8 + 1, 0x02);                   // THR empty: the line rises
  platform::peek8(platform::FarPtr{0x40, 0});
  EXPECT_EQ(platform::in8(0x21) & 0x10, 0x10);
  platform::out8(0x20, 0x0B);
  EXPECT_EQ(platform::in8(0x20), 0);
}

}  // namespace
}  // namespace sim
