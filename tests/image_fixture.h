// A fixture for image file tests: both cameras started, the daily data file open in the
// test's directory, an image tree prefix "IMAGES\" there, and images put straight into a
// camera's EMS buffer with the header snapshot that a readout takes.
#pragma once

#include <cstdint>
#include <string>

#include "tests/camera_fixture.h"

namespace qx_test {

// What the header snapshot says about an exposure.
struct Shot {
  int exp_type = 1;
  int filter = 2;
  int32_t exposure = 30;
  uint16_t scale = 1000;
  int binning = 2;  // serial and parallel
};

class ImageTest : public CameraTest {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Restarts the station's machine (with `settings`) and cameras, keeping the files.
  void restart(const std::string& settings = "");

  // Fills the image of `shot`'s binning, N x N pixels (N = 512 / binning), with
  // value(line, column) in the current camera's buffer, and takes the header snapshot
  // (and in qxb the data record copy) as a readout does.
  void take_image(const Shot& shot, uint16_t (*value)(int line, int column));

  // Host path of a file below the image prefix, given with '/'.
  std::string image_path(const std::string& below) const { return scratch() + "IMAGES/" + below; }
  // The daily data record as it is on disk.
  std::string data_file() const;
  // Host bytes of logical page `page` of the current camera's buffer.
  std::string ems_page(int page);
};

}  // namespace qx_test
