// A test fixture for the auxiliary-board link in-process: the simulated station with its
// two boards, both cameras enabled with their defaults, the serial driver installed and
// camera 0 selected, as start-up leaves them.
#pragma once

#include <string>

#include "afb/afb_tables.h"
#include "afb/serial.h"
#include "camera/cameras.h"
#include "tests/station_fixture.h"
#include "tests/test_clock.h"

namespace afb {

class AfbLinkTest : public qx_test::StationTest {
 protected:
  void SetUp() override {
    StationTest::SetUp();
    start_link();
  }
  void TearDown() override {
    serial_remove();
    StationTest::TearDown();
  }

  // A station on other simulator settings (QX_SIM syntax).
  void rebuild(const std::string& settings) {
    serial_remove();
    build_machine(settings);
    start_link();
  }

  static camera::MISC& misc(int n) { return camera::camera_slots[n].misc; }

 private:
  void start_link() {
    camera::reset_camera_slots();
    clear_afb_tables();
    for (camera::CameraSlot& slot : camera::camera_slots) slot.misc.cam_enable = 3;
    for (int n : {1, 0}) {
      camera::select_camera(n);
      camera::set_record_defaults();
    }
    serial_install();
    camera::select_camera(1);
    camera::select_camera(0);
    take_output();
  }
};

}  // namespace afb
