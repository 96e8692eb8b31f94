// Serial driver against the UART and interrupt controller models: the handler's
// dispatch, the queues, activation per camera and removal.
#include "afb/serial.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "afb/afb_codes.h"
#include "afb/afb_protocol.h"
#include "platform/pc.h"
#include "sim/pc_bios.h"
#include "sim/pic8259.h"
#include "sim/station_machine.h"
#include "sim/uart8250.h"
#include "tests/afb_link_fixture.h"
#include "tests/test_clock.h"

namespace afb {
namespace {

// The interrupt controller's ports, counting the end-of-interrupt commands.
struct EoiCounter : platform::PortDevice {
  explicit EoiCounter(sim::Pic8259& p) : pic(p) {}
  uint8_t read8(uint16_t offset) override { return pic.read8(offset); }
  void write8(uint16_t offset, uint8_t value) override {
    if (offset == 0 && value == 0x20) ++eois;
    pic.write8(offset, value);
  }
  sim::Pic8259& pic;
  int eois = 0;
};

struct LineRecorder : sim::SerialEndpoint {
  std::vector<uint8_t> bytes;
  void line_receive(uint8_t byte, const sim::LineFormat&) override { bytes.push_back(byte); }
};

// COM1 alone, with its interrupt controller watched and its far end scripted by the test.
class SerialRigTest : public qx_test::StationTest {
 protected:
  void SetUp() override {
    StationTest::SetUp();
    platform::Machine& m = platform::machine();
    m.bus.clear();  // the station's own wiring makes way for the rig
    pic_ = std::make_unique<sim::Pic8259>();
    ports_ = std::make_unique<EoiCounter>(*pic_);
    uart_ = std::make_unique<sim::Uart8250>(m, sim::UartChip::k16450);
    m.bus.attach(0x20, 2, ports_.get());
    m.bus.attach(0x3F8, 8, uart_.get());
    m.cpu.attach_interrupt_line(pic_.get());
    uart_->connect_irq([this](bool level) { pic_->set_irq(4, level); });
    uart_->connect_line(&line_);
    sim::install_pc_bios(m, {0x3F8, 0, 0, 0});
    serial_install();
    serial_activate(0);
  }
  void TearDown() override {
    serial_remove();
    platform::machine().cpu.attach_interrupt_line(nullptr);
    uart_.reset();
    StationTest::TearDown();
  }

  std::unique_ptr<sim::Pic8259> pic_;
  std::unique_ptr<EoiCounter> ports_;
  std::unique_ptr<sim::Uart8250> uart_;
  LineRecorder line_;
};

TEST_F(SerialRigTest, ActivationProgramsTheLineAndThePort) {
  EXPECT_EQ(port_base, 0x3F8);
  EXPECT_EQ(uart_->format(), sim::kLine9600_8N2);
  EXPECT_EQ(uart_->state().mcr, 0x0F);
  // The THR-empty interrupt that enabling raised found nothing to send and disarmed.
  EXPECT_EQ(uart_->state().ier, 0x0D);
  EXPECT_EQ(ports_->eois, 1);
  EXPECT_EQ(pic_->state().isr, 0);
}

TEST_F(SerialRigTest, OneInterruptServesEveryPendingCauseAndEndsOnce) {
  ports_->eois = 0;
  platform::disable_interrupts();
  uart_->line_receive(0x11, sim::kLine9600_8N2);
  uart_->line_receive(0x41, sim::kLine9600_8N2);  // overrun: a line-status cause as well
  uart_->set_modem_inputs(0x30);                  // a modem-status cause
  EXPECT_EQ(serial_put(0x99), 1);                 // the transmitter; interrupts on again
  EXPECT_EQ(ports_->eois, 1);
  EXPECT_EQ(pic_->state().isr, 0);
  EXPECT_EQ(uart_->state().lsr & 0x1F, 0);  // errors read, byte taken
  EXPECT_EQ(uart_->state().msr & 0x0F, 0);  // modem changes read
  EXPECT_EQ(serial_get(), 0x41);
  EXPECT_EQ(serial_get(), -1);
  qx_test::run_for(5'000);
  EXPECT_EQ(line_.bytes, std::vector<uint8_t>{0x99});
  EXPECT_EQ(ports_->eois, 1);  // the transmitter went quiet without another interrupt
}

TEST_F(SerialRigTest, AReceivedFFIsByte255) {
  EXPECT_EQ(serial_get(), -1);
  uart_->line_receive(0xFF, sim::kLine9600_8N2);
  EXPECT_EQ(serial_get(), 255);
  EXPECT_EQ(serial_get(), -1);
}

TEST_F(SerialRigTest, AFullTransmitQueueRefusesTheByteButStillStartsTheDrain) {
  ASSERT_EQ(uart_->state().ier & 0x02, 0);
  for (int i = 0; i < kSerialQueueSize; ++i) {
    uint8_t b = static_cast<uint8_t>(i);
    ASSERT_EQ(queue_put(tx_queue, &b), 1);
  }
  EXPECT_EQ(serial_put(0xEE), 0);
  qx_test::run_for(kSerialQueueSize * sim::kLine9600_8N2.character_time() + 10'000);
  ASSERT_EQ(line_.bytes.size(), static_cast<size_t>(kSerialQueueSize));
  for (int i = 0; i < kSerialQueueSize; ++i) EXPECT_EQ(line_.bytes[i], static_cast<uint8_t>(i));
  EXPECT_EQ(tx_queue->count, 0);
}

TEST_F(SerialRigTest, AFullReceiveQueueDropsFurtherBytes) {
  for (int i = 0; i < kSerialQueueSize + 3; ++i) {
    uart_->line_receive(static_cast<uint8_t>(i), sim::kLine9600_8N2);
    platform::peek8(platform::FarPtr{0x40, 0});  // a platform call: the interrupt is taken
  }
  EXPECT_EQ(rx_queue->count, kSerialQueueSize);
  EXPECT_EQ(serial_get(), 0);
}

using SerialLinkTest = AfbLinkTest;

uint8_t pic_mask() { return platform::in8(0x21); }

bool same_vector(const platform::InterruptVector& a, const platform::InterruptVector& b) {
  return a.handler == b.handler && a.address.linear() == b.address.linear();
}

TEST_F(SerialLinkTest, EachCameraUnmasksItsOwnLineAndKeepsTheOtherMaskBits) {
  platform::out8(0x21, 0xA5);  // IRQ3 and IRQ4 enabled, others as some program set them
  camera::select_camera(1);
  EXPECT_EQ(pic_mask(), 0xB5);
  EXPECT_EQ(port_base, 0x2F8);
  EXPECT_EQ(platform::in8(0x2F8 + 4), 0x0F);
  camera::select_camera(0);
  EXPECT_EQ(pic_mask(), 0xAD);
  EXPECT_EQ(port_base, 0x3F8);
  EXPECT_EQ(platform::in8(0x3F8 + 4), 0x0F);
}

TEST_F(SerialLinkTest, ActivationBeforeInstallationIsHarmlessAndTheLinkWorksAfterwards) {
  // As start-up selects cameras before the driver is in: the interrupt that activation
  // raises meets the BIOS's handler, which masks its line again.
  serial_remove();
  build_machine();
  camera::select_camera(1);
  camera::select_camera(0);
  EXPECT_EQ(pic_mask() & 0x18, 0x18);
  platform::out8(0x20, 0x0B);
  EXPECT_EQ(platform::in8(0x20), 0);  // nothing left in service
  serial_install();
  camera::select_camera(1);
  camera::select_camera(0);
  uint8_t reply = 0;
  EXPECT_TRUE(afb_exchange(kCodeCamid, &reply));
  camera::select_camera(1);
  EXPECT_TRUE(afb_exchange(kCodeCamid, &reply));
  EXPECT_EQ(reply & kPositionMask, 1);
}

TEST_F(SerialLinkTest, AUartLeftWithItsFifosOnStillServesTheLink) {
  serial_remove();
  build_machine("com.0.fifo = 1\n");
  EXPECT_EQ(platform::in8(0x3F8 + 2) & 0xC0, 0xC0);  // as another program left it
  camera::select_camera(0);
  serial_install();
  camera::select_camera(0);
  EXPECT_EQ(platform::in8(0x3F8 + 2) & 0xC0, 0x00);
  uint8_t reply = 0;
  EXPECT_TRUE(afb_exchange(kCodeRfw, &reply));
  EXPECT_EQ(reply & kPositionMask, 0);
}

TEST_F(SerialLinkTest, ACameraWithoutAPortLeavesTheUartsAloneAndTimesOut) {
  rebuild("com.1.present = 0\n");
  EXPECT_EQ(platform::peek16(platform::FarPtr{0x40, 2}), 0);
  camera::select_camera(1);
  EXPECT_EQ(port_base, 0);
  EXPECT_EQ(pic_mask() & 0x18, 0x18);  // neither line is served
  uint8_t reply;
  EXPECT_FALSE(afb_exchange(kCodeHeater, &reply));
  EXPECT_EQ(take_output(), "(com_rcv) COM0 timeout.\n");
  camera::select_camera(0);
  EXPECT_TRUE(afb_exchange(kCodeHeater, &reply));
  EXPECT_EQ(tx_queue->count, 0);
}

TEST_F(SerialLinkTest, RemovalQuietsTheUartsSoNothingReachesTheRestoredVectors) {
  rebuild("afb.0.late = 1\n");
  serial_remove();
  platform::InterruptVector bios_vector = platform::get_vector(0x0C);
  serial_install();
  camera::select_camera(0);
  EXPECT_FALSE(same_vector(platform::get_vector(0x0C), bios_vector));
  uint8_t reply;
  EXPECT_FALSE(afb_exchange(kCodeTei, &reply));  // its answer is still to come
  take_output();
  serial_remove();
  EXPECT_TRUE(same_vector(platform::get_vector(0x0C), bios_vector));
  EXPECT_EQ(tx_queue, nullptr);
  EXPECT_EQ(pic_mask() & 0x18, 0x18);
  qx_test::run_for(3'000'000);
  EXPECT_EQ(platform::in8(0x3F8 + 5) & 0x01, 0x01);  // the late answer is in the UART
  platform::disable_interrupts();
  platform::out8(0x21, pic_mask() & ~0x18);  // even with both lines unmasked
  platform::out8(0x20, 0x0A);
  EXPECT_EQ(platform::in8(0x20) & 0x18, 0);  // no request
  platform::enable_interrupts();
  EXPECT_EQ(pic_mask() & 0x18, 0);  // the BIOS's handler, which would mask it, never ran
}

// Bytes nobody asked for (line noise, a stray or late answer) coming in on both lines, one
// character time apart, at a pace out of step with anything the station does.
class LineNoise {
 public:
  explicit LineNoise(sim::StationMachine& hardware) : hardware_(hardware) {
    for (int n : {0, 1}) next(n);
  }
  ~LineNoise() { stop(); }
  void stop() {
    for (platform::EventId& id : events_) platform::machine().events.cancel(id);
  }

 private:
  void next(int n) {
    platform::Machine& m = platform::machine();
    const platform::MicroTime gap = sim::kLine9600_8N2.character_time() + 7 * n + 3;
    events_[n] = m.events.schedule(m.clock.now() + gap, [this, n] {
      hardware_.uart[n]->line_receive(0x5A, sim::kLine9600_8N2);
      next(n);
    });
  }
  sim::StationMachine& hardware_;
  platform::EventId events_[2] = {};
};

TEST_F(SerialLinkTest, BytesComingInWhileCamerasSwitchLeaveBothLinksWorking) {
  {
    LineNoise noise(hardware());
    const platform::MicroTime end = platform::machine().clock.now() + 300'000;
    for (int n = 1; platform::machine().clock.now() < end; n ^= 1) camera::select_camera(n);
  }
  qx_test::run_for(10'000);  // the last bytes on their way arrive
  // Each board gets its own commands and each answer lands with its own command.
  uint8_t reply = 0;
  camera::select_camera(0);
  ASSERT_TRUE(afb_exchange(kCodeSetWheel + 3, &reply)) << take_output();
  EXPECT_EQ(reply & kPositionMask, 3);
  camera::select_camera(1);
  ASSERT_TRUE(afb_exchange(kCodeCamid, &reply)) << take_output();
  EXPECT_EQ(reply & kPositionMask, 1);
  ASSERT_TRUE(afb_exchange(kCodeRfw, &reply)) << take_output();
  EXPECT_EQ(reply & kPositionMask, 0);
  camera::select_camera(0);
  ASSERT_TRUE(afb_exchange(kCodeCamid, &reply)) << take_output();
  EXPECT_EQ(reply & kPositionMask, 0);
  EXPECT_EQ(hardware().afb[0]->state().wheel_position, 3);
  EXPECT_EQ(hardware().afb[1]->state().wheel_position, 0);
  EXPECT_EQ(take_output(), "");
}

TEST_F(SerialLinkTest, RemovingADriverThatWasNeverInstalledChangesNoVector) {
  serial_remove();
  platform::InterruptVector irq3 = platform::get_vector(0x0B);
  platform::InterruptVector irq4 = platform::get_vector(0x0C);
  serial_remove();
  EXPECT_TRUE(same_vector(platform::get_vector(0x0B), irq3));
  EXPECT_TRUE(same_vector(platform::get_vector(0x0C), irq4));
  EXPECT_EQ(serial_put(0x01), 0);  // no queues: the link is dead
  EXPECT_EQ(serial_get(), -1);
}

}  // namespace
}  // namespace afb
