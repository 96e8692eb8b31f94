// Interrupt controller model: initialisation, masking, edges, priority, end of interrupt.
#include "sim/pic8259.h"

#include <gtest/gtest.h>

namespace sim {
namespace {

class PicTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // As the BIOS programs it.
    pic_.write8(0, 0x11);
    pic_.write8(1, 0x08);
    pic_.write8(1, 0x04);
    pic_.write8(1, 0x01);
    pic_.write8(1, 0xE7);  // IRQ3 and IRQ4 unmasked
  }
  uint8_t read_isr() {
    pic_.write8(0, 0x0B);
    return pic_.read8(0);
  }
  Pic8259 pic_;
};

TEST_F(PicTest, SerialLinesReachTheirVectors) {
  EXPECT_EQ(pic_.read8(1), 0xE7);
  pic_.set_irq(4, true);
  ASSERT_TRUE(pic_.asserted());
  EXPECT_EQ(pic_.acknowledge(), 0x0C);
  pic_.write8(0, 0x20);
  pic_.set_irq(4, false);
  pic_.set_irq(3, true);
  EXPECT_EQ(pic_.acknowledge(), 0x0B);
}

TEST_F(PicTest, AMaskedRequestWaitsAndARequestTakesARisingEdge) {
  pic_.write8(1, 0xFF);
  pic_.set_irq(4, true);
  EXPECT_FALSE(pic_.asserted());
  pic_.write8(1, 0xE7);
  EXPECT_TRUE(pic_.asserted());  // latched while masked
  pic_.acknowledge();
  pic_.write8(0, 0x20);
  EXPECT_FALSE(pic_.asserted());  // the line stayed high: no new edge
  pic_.set_irq(4, false);
  pic_.set_irq(4, true);
  EXPECT_TRUE(pic_.asserted());
}

TEST_F(PicTest, InServiceHoldsBackItselfAndLowerLevelsUntilEndOfInterrupt) {
  pic_.set_irq(3, true);
  EXPECT_EQ(pic_.acknowledge(), 0x0B);
  EXPECT_EQ(read_isr(), 0x08);
  pic_.set_irq(4, true);
  EXPECT_FALSE(pic_.asserted());  // IRQ4 ranks below IRQ3
  pic_.write8(0, 0x0A);
  EXPECT_EQ(pic_.read8(0), 0x10);  // but it is requested
  pic_.write8(0, 0x20);            // non-specific: ends IRQ3
  EXPECT_EQ(read_isr(), 0x00);
  EXPECT_EQ(pic_.acknowledge(), 0x0C);
}

TEST_F(PicTest, NonSpecificEndOfInterruptEndsTheHighestInService) {
  pic_.set_irq(4, true);
  pic_.acknowledge();
  pic_.set_irq(3, true);  // higher priority: nests
  EXPECT_EQ(pic_.acknowledge(), 0x0B);
  EXPECT_EQ(read_isr(), 0x18);
  pic_.write8(0, 0x20);
  EXPECT_EQ(read_isr(), 0x10);
  pic_.write8(0, 0x64);  // specific, level 4
  EXPECT_EQ(read_isr(), 0x00);
}

TEST_F(PicTest, APowerOnResetAfterUseGivesTheFreshControllerBack) {
  pic_.set_irq(4, true);
  pic_.set_irq(3, true);
  ASSERT_EQ(pic_.acknowledge(), 0x0B);  // IRQ3 in service, IRQ4 waiting
  pic_.write8(0, 0x0B);                 // reads the in-service register
  pic_.power_on_reset();
  EXPECT_FALSE(pic_.asserted());
  EXPECT_EQ(pic_.state(), Pic8259{}.state());
  SetUp();  // the BIOS programs it again: it serves a new edge as at first
  pic_.set_irq(4, true);
  ASSERT_TRUE(pic_.asserted());
  EXPECT_EQ(pic_.acknowledge(), 0x0C);
}

}  // namespace
}  // namespace sim
