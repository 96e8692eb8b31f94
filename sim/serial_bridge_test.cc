// Bridge to a host serial device, with a pseudo-terminal standing in for the device.
#include "sim/serial_bridge.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

#include <memory>
#include <vector>

#include "afb/afb_codes.h"
#include "afb/afb_protocol.h"
#include "sim/station_machine.h"
#include "tests/afb_link_fixture.h"
#include "tests/test_clock.h"

namespace sim {
namespace {

class SerialBridgeTest : public afb::AfbLinkTest {
 protected:
  void SetUp() override {
    char name[128];
    int slave = -1;
    ASSERT_EQ(openpty(&master_, &slave, name, nullptr, nullptr), 0);
    close(slave);  // the bridge opens it by name, as it would a serial port
    device_ = name;
    fcntl(master_, F_SETFL, O_NONBLOCK);
    AfbLinkTest::SetUp();
  }
  void TearDown() override {
    if (bridge_) {
      hardware().uart[bridged_]->connect_line(nullptr);
      bridge_.reset();
    }
    AfbLinkTest::TearDown();
    close(master_);
  }
  // Board N's model gives way to a bridge to the pseudo-terminal, wired as com.N.device
  // wires it. The clock stays virtual (the settings refuse that for a live board, whose
  // answers would come late in machine time): here the test answers in step.
  SerialBridge& bridge_port(int n) {
    Uart8250& uart = *hardware().uart[n];
    hardware().afb[n]->connect_line(nullptr);
    bridge_ = std::make_unique<SerialBridge>(platform::machine(), device_);
    bridged_ = n;
    bridge_->connect_line(&uart, uart.format());
    uart.connect_line(bridge_.get());
    return *bridge_;
  }
  // What the device has sent, within `span` of machine time.
  std::string device_output(platform::MicroTime span) {
    std::string got;
    platform::MicroTime end = platform::machine().clock.now() + span;
    while (platform::machine().clock.now() < end) {
      platform::machine().idle_jump();
      char c;
      while (read(master_, &c, 1) == 1) got += c;
    }
    return got;
  }

  int master_ = -1;
  std::string device_;
  std::unique_ptr<SerialBridge> bridge_;
  int bridged_ = 0;
};

TEST_F(SerialBridgeTest, TheDeviceRunsAtTheStationsLineSettingsAndCarriesBothWays) {
  ASSERT_EQ(bridge_port(1).error(), "");
  termios t{};
  ASSERT_EQ(tcgetattr(master_, &t), 0);
  EXPECT_EQ(cfgetospeed(&t), B9600);
  EXPECT_EQ(t.c_cflag & CSIZE, static_cast<tcflag_t>(CS8));
  EXPECT_TRUE(t.c_cflag & CSTOPB);
  EXPECT_FALSE(t.c_cflag & PARENB);

  camera::select_camera(1);
  take_output();
  uint8_t reply;
  EXPECT_FALSE(afb::afb_exchange(afb::kCodeHeater, &reply));  // nobody answers yet
  EXPECT_EQ(device_output(10'000), "\x89");                   // camera 1's bit and the code

  ASSERT_EQ(write(master_, "\x85", 1), 1);
  device_output(100'000);
  EXPECT_EQ(afb::serial_get(), 0x85);
}

TEST_F(SerialBridgeTest, WhatTheDeviceHasReceivedReachesTheUartAtTheLinesPace) {
  bridge_port(1);
  camera::select_camera(1);
  qx_test::run_for(50'000);  // a quiet line
  const platform::MicroTime character = kLine9600_8N2.character_time();
  ASSERT_EQ(write(master_, "\x11\x22\x33", 3), 3);
  qx_test::run_for(character);
  EXPECT_EQ(afb::rx_queue->count, 1);
  qx_test::run_for(2 * character);
  std::vector<int16_t> got;
  for (int16_t b; (b = afb::serial_get()) >= 0;) got.push_back(b);
  EXPECT_EQ(got, (std::vector<int16_t>{0x11, 0x22, 0x33}));
  EXPECT_EQ(hardware().uart[1]->state().lsr & 0x02, 0);  // one at a time: no overrun
}

// A board on the far side of the device, answering each command within a fraction of a
// millisecond of machine time (the test runs it in step with the machine).
class PromptBoard {
 public:
  explicit PromptBoard(int device) : device_(device) { look(); }
  ~PromptBoard() { platform::machine().events.cancel(event_); }

 private:
  void look() {
    uint8_t code;
    while (read(device_, &code, 1) == 1) {
      const uint8_t answer = static_cast<uint8_t>(0x40 + (code & afb::kCodeMask));
      EXPECT_EQ(write(device_, &answer, 1), 1);
    }
    platform::Machine& m = platform::machine();
    event_ = m.events.schedule(m.clock.now() + 200, [this] { look(); });
  }
  int device_;
  platform::EventId event_ = 0;
};

TEST_F(SerialBridgeTest, AStrayByteAtTheDeviceIsDrainedAndEveryAnswerLandsWithItsCommand) {
  bridge_port(1);
  camera::select_camera(1);
  PromptBoard board(master_);
  qx_test::run_for(50'000);
  ASSERT_EQ(write(master_, "\x15", 1), 1);  // line noise, or an answer after its wait
  qx_test::run_for(3'000);                  // the line quiet again for a while
  for (uint8_t code : {afb::kCodeCamid, afb::kCodeTfw, afb::kCodeTei, afb::kCodeHeater,
                       afb::kCodePlus5, afb::kCodeMinus15}) {
    uint8_t reply = 0;
    ASSERT_TRUE(afb::afb_exchange(code, &reply)) << take_output();
    EXPECT_EQ(reply, 0x40 + code) << "code " << int{code};
  }
}

TEST_F(SerialBridgeTest, BadDevicesAndBoardSettingsOnABridgedPortStopTheStart) {
  struct Case {
    std::string text;
    const char* problem;
  } cases[] = {
      {"com.0.device = /nonexistent/tty\n", "cannot open /nonexistent/tty"},
      {"com.0.device = /dev/null\n", "not a serial device"},
      {"com.0.device = " + device_ + "\nafb.0.silent = 1\n", "bridged"},
      {"com.1.present = 0\nafb.1.id = 2\n", "absent"},
      {"clock.virtual = 1\ncom.1.device = " + device_ + "\n",
       "for com.1.device: a host serial device needs the host clock, not clock.virtual = 1"},
  };
  for (const Case& c : cases) {
    platform::Settings settings;
    ASSERT_TRUE(settings.load_text(c.text, "sim.txt"));
    std::string problem = build_station_machine(settings).problem;
    EXPECT_NE(problem.find(c.problem), std::string::npos) << problem;
  }
  build_machine();
}

}  // namespace
}  // namespace sim
