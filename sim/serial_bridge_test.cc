// Bridge to a host serial device, with a pseudo-terminal standing in for the device.
#include "sim/serial_bridge.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

#include "afb/afb_codes.h"
#include "afb/afb_protocol.h"
#include "sim/station_machine.h"
#include "tests/afb_link_fixture.h"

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
    AfbLinkTest::TearDown();
    close(master_);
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
};

TEST_F(SerialBridgeTest, TheDeviceRunsAtTheStationsLineSettingsAndCarriesBothWays) {
  rebuild("com.1.device = " + device_ + "\n");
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

TEST_F(SerialBridgeTest, BadDevicesAndBoardSettingsOnABridgedPortStopTheStart) {
  struct Case {
    std::string text;
    const char* problem;
  } cases[] = {
      {"com.0.device = /nonexistent/tty\n", "cannot open /nonexistent/tty"},
      {"com.0.device = /dev/null\n", "not a serial device"},
      {"com.0.device = " + device_ + "\nafb.0.silent = 1\n", "bridged"},
      {"com.1.present = 0\nafb.1.id = 2\n", "absent"},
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
