// The machine as the wiring leaves it: each model where the port map says, absent ones
// left out; and what the wired cameras photograph: by default the sky through the filter
// that the auxiliary board has turned into the beam, dark outside the lens's circle; with
// sky.scene = test the plain scene of exact values.
#include "sim/station_machine.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>

#include "afb/serial.h"
#include "camera/cameras.h"
#include "platform/clock.h"
#include "platform/machine.h"
#include "platform/pc.h"
#include "platform/power_cut_disk.h"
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

// The disk that loses power is there only when a cut is set, by operation or by time.
TEST_F(StationMachineTest, APowerCutIsSetByOperationOrTime) {
  struct Case {
    const char* settings;
    bool model;
    const char* rejected;  // the key named in the problem, or nullptr
  };
  const Case cases[] = {
      {"", false, nullptr},
      {"disk.power_cut.after = 40\n", true, nullptr},
      {"disk.power_cut.at = 2026-03-15 22:00:00\ndisk.power_cut.seed = 7\n", true, nullptr},
      {"disk.power_cut.after = 0\n", false, "disk.power_cut.after"},
      {"disk.power_cut.at = tonight\n", true, "disk.power_cut.at"},
      {"disk.power_cut.seed = 7\n", false, "disk.power_cut.seed"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.settings);
    platform::Settings settings;
    ASSERT_TRUE(settings.load_text(c.settings, "sim.txt"));
    const std::string problem = build_station_machine(settings).problem;
    if (c.rejected) {
      EXPECT_NE(problem.find(c.rejected), std::string::npos) << problem;
    } else {
      EXPECT_EQ(problem, "");
      EXPECT_EQ(platform::machine().power_cut_disk != nullptr, c.model);
    }
  }
  // By time: the power fails at that moment of the machine's clock, whatever runs.
  platform::Settings settings;
  ASSERT_TRUE(
      settings.load_text("clock.virtual = 1\nclock.start = 2026-03-15 21:59:58\n"
                         "disk.power_cut.at = 2026-03-15 22:00:00\n",
                         "sim.txt"));
  ASSERT_EQ(build_station_machine(settings).problem, "");
  const platform::MicroTime cut = *platform::parse_civil("2026-03-15 22:00:00");
  EXPECT_EXIT(
      {
        while (true) {
          if (platform::machine().clock.now() > cut) std::_Exit(1);  // went past the cut
          platform::machine().idle_jump();
        }
      },
      testing::ExitedWithCode(platform::kPowerCutExitStatus), "");
}

// What the station finds at power-on besides the boards: the clock, the BIOS data area
// and vectors, the EMS driver and its pages, the video mode and memory, no event due.
std::vector<int64_t> power_on_view(StationMachine& m) {
  platform::Machine& pc = platform::machine();
  std::vector<int64_t> seen{pc.clock.now(),
                            pc.events.next_due().value_or(-1),
                            pc.cpu.interrupts_enabled(),
                            m.ems->free_pages(),
                            m.display->bios.mode(),
                            m.display->bios.window_position()};
  for (uint16_t offset : {0x00, 0x02, 0x04, 0x10}) seen.push_back(pc.memory.peek16({0x40, offset}));
  for (int vector : {0x0A, 0x0C, 0x0F, 0x67}) {
    const platform::InterruptVector v = pc.cpu.get_vector(static_cast<uint8_t>(vector));
    seen.insert(seen.end(), {v.address.linear(), v.handler != nullptr});
  }
  for (uint16_t offset : {0x000A, 0x0011}) seen.push_back(pc.memory.peek8({0x0C00, offset}));
  seen.push_back(pc.memory.peek8({0xA000, 0x0100}));
  seen.push_back(pc.memory.peek8({0x9000, 0x0000}));
  return seen;
}

// The models' side of a power-on, as the station's port accesses find it and in time: every
// register of the controller boards, UARTs and interrupt controller, the camera heads,
// the events due; then a command to each auxiliary board through its UART (9600 8N2,
// receive interrupt on) and when and what it answers, and a controller board's DSP let
// run. Reading changes the models, the same way on every machine.
std::vector<int64_t> models_view(StationMachine& m) {
  constexpr const PortMap& kPorts = StationMachine::kPorts;
  platform::Machine& pc = platform::machine();
  std::vector<int64_t> seen{pc.clock.now(), pc.events.next_due().value_or(-1)};
  for (const CameraHead& head : m.heads)
    seen.insert(seen.end(), {head.filter_position, std::lround(head.ccd_temperature_c * 1000)});
  for (uint16_t base : kPorts.at200)
    for (uint16_t offset = 0; offset < At200Board::kPorts; ++offset)
      seen.push_back(platform::in8(uint16_t(base + offset)));
  for (uint16_t base : kPorts.com)
    for (uint16_t offset = 0; offset < Uart8250::kPorts; ++offset)
      seen.push_back(platform::in8(uint16_t(base + offset)));
  for (uint16_t offset = 0; offset < Pic8259::kPorts; ++offset)
    seen.push_back(platform::in8(uint16_t(kPorts.pic + offset)));
  constexpr uint16_t kData = 0, kIer = 1, kLcr = 3, kMcr = 4, kLsr = 5;
  constexpr uint8_t kCamid = 0x01;
  for (uint16_t base : kPorts.com) {
    platform::out8(base + kLcr, 0x80);  // the divisor: 12, 9600 baud
    platform::out8(base + kData, 12);
    platform::out8(base + kIer, 0);
    platform::out8(base + kLcr, 0x07);  // 8 data bits, 2 stop bits
    platform::out8(base + kMcr, 0x0B);  // DTR, RTS, OUT2
    platform::out8(base + kIer, 0x01);
    platform::out8(base + kData, kCamid);
  }
  for (uint16_t base : kPorts.com) {
    const platform::MicroTime give_up = pc.clock.now() + platform::kMicrosPerSecond;
    while (!(platform::in8(base + kLsr) & 0x01) && pc.clock.now() < give_up) pc.idle_jump();
    seen.insert(seen.end(), {pc.clock.now(), m.pic.state().irr, platform::in8(base + kData)});
  }
  constexpr uint16_t kControl = 3, kIsr = 10;
  platform::out8(kPorts.at200[0] + kControl, 0x05);  // FIFO and DSP run
  for (int step = 0; step < 5; ++step) {
    pc.idle_jump();
    seen.insert(seen.end(), {pc.clock.now(), pc.events.next_due().value_or(-1),
                             platform::in8(kPorts.at200[0] + kIsr)});
  }
  return seen;
}

// A machine as a run leaves it, then powered on again: it shows what a fresh build from the
// same settings shows.
class PowerOnResetTest : public StationMachineTest {
 protected:
  StationMachine& build(const char* text) {
    platform::Settings settings;
    EXPECT_TRUE(settings.load_text(text, "sim.txt"));
    BuiltMachine built = build_station_machine(settings);
    EXPECT_EQ(built.problem, "");
    return built.machine;
  }
  void reset(StationMachine& m) {
    ASSERT_TRUE(can_power_on_reset(m));
    power_on_reset(m);
  }
  // A run: the clock on, an event due, interrupts off, a vector taken, EMS pages and the
  // frame in use, graphics on the screen, bytes in memory.
  static void use_platform() {
    platform::Machine& pc = platform::machine();
    pc.clock.advance(5'000'000);
    pc.events.schedule(pc.clock.now() + 10, [] {});
    pc.cpu.disable_interrupts();
    pc.cpu.set_vector(0x0C, platform::InterruptVector{{0x1234, 0x10}, [] {}});
    platform::Regs r;
    r.ax = 0x4300;  // allocate
    r.bx = 3;
    pc.services.call(0x67, r);
    r.ax = 0x4400;  // map its first page at physical page 0
    pc.services.call(0x67, r);
    *pc.memory.at({0xD000, 0}) = 0x55;
    r.ax = 0x4F02;
    r.bx = 0x0101;
    pc.services.call(0x10, r);
    *pc.memory.at({0xA000, 0x0100}) = 0x66;
    *pc.memory.at({0x9000, 0}) = 0x77;
  }
};

TEST_F(PowerOnResetTest, WithoutTheBoardsItGivesWhatAFreshBuildGives) {
  StationMachine& m = build(
      "clock.virtual = 1\nclock.start = 2026-03-15 23:58:00\n"
      "at200.0.present = 0\nat200.1.present = 0\ncom.0.present = 0\ncom.1.present = 0\n"
      "disk.fail.0 = QX.LOG 2 eio open\n");
  const std::vector<int64_t> fresh = power_on_view(m);
  use_platform();
  platform::Machine& pc = platform::machine();
  constexpr auto kOpen = platform::FileFaults::Operation::kOpen;
  EXPECT_FALSE(pc.file_faults.fail(kOpen, "/x/QX.LOG"));  // the first open of two
  ASSERT_NE(power_on_view(m), fresh);

  reset(m);
  EXPECT_EQ(power_on_view(m), fresh);
  EXPECT_EQ(pc.memory.peek8({0xD000, 0}), 0);
  // The rule is there again, counting from the start.
  EXPECT_FALSE(pc.file_faults.fail(kOpen, "/x/QX.LOG"));
  EXPECT_TRUE(pc.file_faults.fail(kOpen, "/x/QX.LOG"));
}

TEST_F(PowerOnResetTest, WithBoardsAndUartsItGivesWhatAFreshBuildGives) {
  // COM1 a 16550A with its FIFOs on; board 1 slow to turn its wheel.
  StationMachine& m = build(
      "clock.virtual = 1\nclock.start = 2026-03-15 23:58:00\nsky.scene = test\n"
      "com.0.fifo = 1\nafb.1.wheel_step = 900\n");
  const std::vector<int64_t> fresh_platform = power_on_view(m);
  const std::vector<int64_t> fresh = models_view(m);

  // The view's use of the models, a wheel turning, the shutter open, a character on each
  // line with its answer still to come, and the platform's use.
  constexpr const PortMap& kPorts = StationMachine::kPorts;
  platform::out8(kPorts.com[1], 0x21);  // a wheel move to position 1
  platform::machine().idle_jump();
  m.at200[1]->ccd().open_shutter(platform::machine().clock.now());
  platform::out8(kPorts.at200[1] + 3, 0x05);
  use_platform();
  for (uint16_t base : kPorts.com) platform::out8(base, 0x02);  // rfw, on the line at the reset
  ASSERT_NE(models_view(m), fresh);

  reset(m);
  EXPECT_EQ(power_on_view(m), fresh_platform);
  EXPECT_EQ(models_view(m), fresh);
}

TEST_F(PowerOnResetTest, AHostSerialDeviceNeedsAFreshBuild) {
  platform::Settings settings;
  ASSERT_TRUE(settings.load_text("com.1.device = /dev/null\n", "sim.txt"));
  EXPECT_FALSE(can_power_on_reset(build_station_machine(settings).machine));
}

}  // namespace
}  // namespace sim
