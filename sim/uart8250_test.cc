// UART model: registers, interrupt identification, transmitter timing, reception.
#include "sim/uart8250.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "tests/station_fixture.h"
#include "tests/test_clock.h"

namespace sim {
namespace {

// The far end of the line: records what arrives, and when.
struct LineRecorder : SerialEndpoint {
  struct Arrival {
    uint8_t byte;
    platform::MicroTime at;
    LineFormat format;
  };
  std::vector<Arrival> arrivals;
  std::vector<LineFormat> formats;
  void line_receive(uint8_t byte, const LineFormat& format) override {
    arrivals.push_back({byte, platform::machine().clock.now(), format});
  }
  void line_format_changed(const LineFormat& format) override { formats.push_back(format); }
};

class UartTest : public qx_test::StationTest {
 protected:
  void SetUp() override {
    StationTest::SetUp();  // a fresh machine, which the UART then belongs to
    uart_ = std::make_unique<Uart8250>(platform::machine(), UartChip::k16450);
    uart_->connect_line(&line_);
    uart_->connect_irq([this](bool level) { irq_ = level; });
  }
  void TearDown() override {
    uart_.reset();
    StationTest::TearDown();
  }
  // As the BIOS sets 9600 baud, 8 data bits, 2 stop bits.
  void program_9600_8n2() {
    uart_->write8(3, 0x80);
    uart_->write8(0, 12);
    uart_->write8(1, 0);
    uart_->write8(3, 0x07);
  }
  uint8_t iir() { return uart_->read8(2); }

  std::unique_ptr<Uart8250> uart_;
  LineRecorder line_;
  bool irq_ = false;
};

TEST_F(UartTest, PowersOnQuietWithAnEmptyTransmitter) {
  EXPECT_EQ(iir(), 0x01);
  EXPECT_EQ(uart_->read8(5), 0x60);
  EXPECT_EQ(uart_->read8(1), 0x00);
  EXPECT_FALSE(irq_);
}

TEST_F(UartTest, DivisorLatchSharesTheDataAndEnableOffsets) {
  program_9600_8n2();
  EXPECT_EQ(uart_->format(), kLine9600_8N2);
  ASSERT_EQ(line_.formats.size(), 2u);  // the divisor, then the frame
  EXPECT_EQ(line_.formats.back(), kLine9600_8N2);
  uart_->write8(1, 0x05);  // DLAB off again: this is IER
  EXPECT_EQ(uart_->read8(1), 0x05);
  uart_->write8(3, 0x87);
  EXPECT_EQ(uart_->read8(0), 12);
  EXPECT_EQ(uart_->read8(1), 0);
}

TEST_F(UartTest, ACharacterTakesItsLineTimeAndTheHoldingRegisterFreesAtOnce) {
  program_9600_8n2();
  EXPECT_EQ(kLine9600_8N2.character_time(), 1145);  // 11 bits at 9600 baud
  platform::MicroTime start = platform::machine().clock.now();
  uart_->write8(0, 0x41);
  EXPECT_EQ(uart_->read8(5) & 0x60, 0x20);  // THR empty, transmitter busy
  uart_->write8(0, 0x42);
  EXPECT_EQ(uart_->read8(5) & 0x60, 0x00);  // both full
  qx_test::run_for(3000);
  ASSERT_EQ(line_.arrivals.size(), 2u);
  EXPECT_EQ(line_.arrivals[0].byte, 0x41);
  EXPECT_EQ(line_.arrivals[0].at - start, 1145);
  EXPECT_EQ(line_.arrivals[1].at - start, 2290);
  EXPECT_EQ(line_.arrivals[1].format, kLine9600_8N2);
  EXPECT_EQ(uart_->read8(5) & 0x60, 0x60);
}

TEST_F(UartTest, WithoutABaudClockNothingLeavesUntilTheDivisorIsSet) {
  uart_->write8(0, 0x41);
  qx_test::run_for(10'000);
  EXPECT_TRUE(line_.arrivals.empty());
  program_9600_8n2();
  qx_test::run_for(2'000);
  ASSERT_EQ(line_.arrivals.size(), 1u);
}

TEST_F(UartTest, EnablingTheTransmitInterruptWhileEmptyRaisesItAndOut2GatesTheLine) {
  uart_->write8(1, 0x02);
  EXPECT_EQ(iir(), 0x02);  // reading it clears the pending THR-empty interrupt
  EXPECT_EQ(iir(), 0x01);
  uart_->write8(1, 0x00);
  uart_->write8(1, 0x02);  // enabled anew: pending again
  EXPECT_FALSE(irq_);      // OUT2 off: the line is not driven
  uart_->write8(4, 0x08);
  EXPECT_TRUE(irq_);
  uart_->write8(4, 0x00);
  EXPECT_FALSE(irq_);
}

TEST_F(UartTest, IdentificationServesTheHighestPriorityCauseFirst) {
  program_9600_8n2();
  uart_->write8(4, 0x08);
  uart_->write8(1, 0x0F);         // THR empty pending
  uart_->set_modem_inputs(0x30);  // CTS and DSR came up
  uart_->line_receive(0x55, kLine9600_8N2);
  uart_->line_receive(0x66, kLine9600_8N2);  // overrun: a line-status cause too
  EXPECT_EQ(iir(), 0x06);
  EXPECT_EQ(uart_->read8(5) & 0x03, 0x03);  // overrun and data ready; errors clear on read
  EXPECT_EQ(iir(), 0x04);
  EXPECT_EQ(uart_->read8(0), 0x66);
  EXPECT_EQ(iir(), 0x02);
  EXPECT_EQ(iir(), 0x00);
  EXPECT_EQ(uart_->read8(6), 0x33);  // CTS, DSR and their changes
  EXPECT_EQ(iir(), 0x01);
  EXPECT_FALSE(irq_);
}

TEST_F(UartTest, ACharacterInAnotherFrameArrivesWithAFramingError) {
  program_9600_8n2();
  uart_->line_receive(0x41, LineFormat{12, 0x03});  // one stop bit
  uint8_t lsr = uart_->read8(5);
  EXPECT_EQ(lsr & 0x09, 0x09);
  EXPECT_NE(uart_->read8(0), 0x41);
}

TEST_F(UartTest, OnlyA16550AHasTheFifoControlRegister) {
  uart_->write8(2, 0x01);
  EXPECT_EQ(iir(), 0x01);
  Uart8250 newer(platform::machine(), UartChip::k16550A);
  newer.write8(2, 0x01);
  EXPECT_EQ(newer.read8(2), 0xC1);
  newer.write8(2, 0x00);
  EXPECT_EQ(newer.read8(2), 0x01);
}

// Busy in every way: a character on the line and one held, a received one overrun, all
// interrupts enabled and the line up, the far end's modem lines changed.
void use_everything(Uart8250& uart) {
  uart.write8(3, 0x80);
  uart.write8(0, 12);
  uart.write8(1, 0);
  uart.write8(3, 0x07);
  uart.write8(4, 0x0B);
  uart.write8(1, 0x0F);
  uart.write8(7, 0x5A);
  uart.write8(0, 0x41);
  uart.write8(0, 0x42);
  uart.set_modem_inputs(0xB0);
  uart.line_receive(0x55, kLine9600_8N2);
  uart.line_receive(0x66, LineFormat{12, 0x03});
}

TEST_F(UartTest, APowerOnResetAfterUseGivesTheFreshChipsRegistersAndTiming) {
  use_everything(*uart_);
  ASSERT_TRUE(irq_);
  uart_->power_on_reset();
  EXPECT_FALSE(irq_);  // the line is dropped
  Uart8250 fresh(platform::machine(), UartChip::k16450);
  EXPECT_EQ(uart_->state(), fresh.state());
  qx_test::run_for(5'000);
  EXPECT_TRUE(line_.arrivals.empty());  // the characters on the line went with the power

  // Used again, both behave alike, register by register and in time.
  LineRecorder fresh_line;
  fresh.connect_line(&fresh_line);
  for (Uart8250* uart : {uart_.get(), &fresh}) use_everything(*uart);
  for (uint16_t offset = 0; offset < Uart8250::kPorts; ++offset)
    EXPECT_EQ(uart_->read8(offset), fresh.read8(offset)) << "offset " << offset;
  qx_test::run_for(3'000);
  ASSERT_EQ(line_.arrivals.size(), 2u);
  ASSERT_EQ(fresh_line.arrivals.size(), 2u);
  for (size_t i = 0; i < 2; ++i) {
    EXPECT_EQ(line_.arrivals[i].byte, fresh_line.arrivals[i].byte);
    EXPECT_EQ(line_.arrivals[i].at, fresh_line.arrivals[i].at);
  }
}

}  // namespace
}  // namespace sim
