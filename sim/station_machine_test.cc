// The machine as the wiring leaves it: each model where the port map says, absent ones
// left out; and what the wired cameras photograph: by default the sky through the filter
// that the auxiliary board has turned into the beam, dark outside the lens's circle; with
// sky.scene = test the plain scene of exact values.
#include "sim/station_machine.h"

#include <gtest/gtest.h>

#include "afb/serial.h"
#include "camera/cameras.h"
#include "platform/machine.h"
#include "platform/pc.h"
#include "sim/ccd_physics.h"
#include "tests/camera_fixture.h"

namespace sim {
namespace {

constexpr const char* kAuroralNight = "clock.start = 2027-02-14 23:30:00\n";

class StationMachineTest : public qx_test::CameraTest {
 protected:
  // Mean of a size x size square of the camera 0 image of n x n words from (line, column).
  double mean(int n, int line, int column, int size) {
    const int16_t handle = camera::current.misc->ems_handle;
    double sum = 0;
    for (int l = line; l < line + size; ++l) {
      for (int c = column; c < column + size; ++c) {
        const uint32_t i = uint32_t(l * n + c);
        sum += reinterpret_cast<uint16_t*>(ems().page_data(handle, uint16_t(i / 8192)))[i % 8192];
      }
    }
    return sum / (size * size);
  }
  // Cameras started, and the link to the auxiliary boards that turn the filter wheels.
  void start_station(const std::string& settings) {
    if (linked_) afb::serial_remove();
    start_cameras(settings);
    afb::serial_install();
    camera::select_camera(0);
    linked_ = true;
    platform::machine().clock.advance(kCoolDown);
  }
  // After power-on the coolers take the CCDs down to their working temperature.
  static constexpr platform::MicroTime kCoolDown = 30 * 60 * platform::kMicrosPerSecond;
  void TearDown() override {
    if (linked_) afb::serial_remove();
    CameraTest::TearDown();
  }
  // A 2 x 2 binned frame of `seconds` with the wheel turned to `position`; the mean of its
  // centre.
  double centre_of_frame(int position, int seconds) {
    run_line("sfw " + std::to_string(position));
    EXPECT_EQ(take_output(), "cam 0: fw\t" + std::to_string(position) + " \n");
    run_line("type 1 scale 1000 expose " + std::to_string(seconds) + " rd");
    return mean(256, 96, 96, 64);
  }
  bool linked_ = false;
};

TEST_F(StationMachineTest, ModelsSitWhereThePortMapSaysAndAbsentOnesAreLeftOut) {
  constexpr const PortMap& kPorts = StationMachine::kPorts;
  constexpr uint16_t kPresence = 12, kLsr = 5, kScr = 7;
  build_machine("at200.1.present = 0\ncom.0.present = 0\nems.present = 0\n");
  StationMachine& m = hardware();
  EXPECT_NE(m.at200[0], nullptr);
  EXPECT_EQ(m.at200[1], nullptr);
  EXPECT_EQ(platform::in8(kPorts.at200[0] + kPresence), 0);     // a board answers
  EXPECT_EQ(platform::in8(kPorts.at200[1] + kPresence), 0xFF);  // an empty slot
  EXPECT_EQ(m.uart[0], nullptr);
  EXPECT_EQ(m.afb[0], nullptr);
  ASSERT_NE(m.uart[1], nullptr);
  EXPECT_NE(m.afb[1], nullptr);
  EXPECT_EQ(m.bridge[1], nullptr);
  EXPECT_EQ(platform::in8(kPorts.com[0] + kLsr), 0xFF);
  EXPECT_EQ(platform::in8(kPorts.com[1] + kLsr) & 0x60, 0x60);  // transmitter empty
  platform::out8(kPorts.com[1] + kScr, 0x5A);
  EXPECT_EQ(m.uart[1]->state().scr, 0x5A);
  EXPECT_EQ(m.ems, nullptr);

  // The UART's interrupt line is the map's input of the interrupt controller.
  constexpr uint16_t kIer = 1, kMcr = 4;
  constexpr uint8_t kIerTransmitEmpty = 0x02, kMcrOut2 = 0x08;
  platform::out8(kPorts.com[1] + kMcr, kMcrOut2);
  platform::out8(kPorts.com[1] + kIer, kIerTransmitEmpty);
  EXPECT_EQ(m.pic.state().irr, 1 << kPorts.com_irq[1]);

  platform::out8(kPorts.pulse, 1);
  platform::out8(kPorts.pulse, 0);
  EXPECT_EQ(m.pulse_port.pulses(), 1u);
}

TEST_F(StationMachineTest, TheCamerasPhotographTheSkyThroughTheFilterInTheBeam) {
  start_station(kAuroralNight);
  const double clear = centre_of_frame(0, 2);
  EXPECT_GT(clear, kBiasAdu + 100);
  // A corner, outside the lens's circle: only scattered light.
  EXPECT_LT(mean(256, 0, 0, 16) - kBiasAdu, 0.01 * (clear - kBiasAdu));
  EXPECT_NEAR(centre_of_frame(4, 10), kBiasAdu, 2);  // the blank position
  const double green = centre_of_frame(1, 10);

  start_station(std::string(kAuroralNight) + "sky.aurora = 0\n");
  EXPECT_LT(centre_of_frame(1, 10) - kBiasAdu, 0.8 * (green - kBiasAdu));
}

TEST_F(StationMachineTest, TheTestSceneGivesExactValues) {
  start_cameras("sky.scene = test\n");
  board(0).ccd().electronics() = quiet_electronics();
  run_line("type 1 scale 1000 sb 1 pb 1 expose 1 rd");
  EXPECT_EQ(mean(512, 256, 256, 1), 400 + 19);  // 150 e-/s at 8 e-/ADU
  EXPECT_EQ(mean(512, 100, 256, 1), 400 + 15);  // 119.5 e-/s
  EXPECT_EQ(mean(512, 0, 256, 1), 400);         // outside the circle
}

TEST_F(StationMachineTest, AnUnknownSceneIsABadSetting) {
  platform::Settings settings;
  ASSERT_TRUE(settings.load_text("sky.scene = moon\n", "sim.txt"));
  EXPECT_NE(build_station_machine(settings).problem, "");
}

// The offset file steps the host's clock; a virtual clock has none to step.
TEST_F(StationMachineTest, AClockOffsetFileNeedsTheHostClock) {
  platform::Settings settings;
  ASSERT_TRUE(
      settings.load_text("clock.virtual = 1\nclock.offset_file = /tmp/offset\n", "sim.txt"));
  EXPECT_NE(
      build_station_machine(settings).problem.find(
          "for clock.offset_file: the offset file steps the host clock, not clock.virtual = 1"),
      std::string::npos);
}

// Commits skip the wait for the disk only where no host time is kept: a virtual clock.
TEST_F(StationMachineTest, FilesGoUnflushedOnlyOnAVirtualClock) {
  struct Case {
    const char* settings;
    bool flushed;
    bool accepted;
  };
  for (const Case& c : {Case{"", true, true}, Case{"disk.flush = 1\n", true, true},
                        Case{"clock.virtual = 1\n", true, true},
                        Case{"clock.virtual = 1\ndisk.flush = 0\n", false, true},
                        Case{"disk.flush = 0\n", true, false},
                        Case{"clock.virtual = 1\ndisk.flush = 2\n", true, false}}) {
    SCOPED_TRACE(c.settings);
    platform::Settings settings;
    ASSERT_TRUE(settings.load_text(c.settings, "sim.txt"));
    const std::string problem = build_station_machine(settings).problem;
    EXPECT_EQ(problem.empty(), c.accepted) << problem;
    if (c.accepted) {
      EXPECT_EQ(platform::machine().flush_to_disk, c.flushed);
    } else {
      EXPECT_NE(problem.find("disk.flush"), std::string::npos) << problem;
    }
  }
}

}  // namespace
}  // namespace sim
