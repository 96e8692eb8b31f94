// Image file test fixture.
#include "tests/image_fixture.h"

#include <cstring>
#include <filesystem>

#include "camera/cameras.h"
#include "image/ems.h"
#include "interp/program.h"
#include "station/data_file.h"
#include "station/date_time.h"
#include "station/directories.h"

namespace qx_test {

void ImageTest::SetUp() {
  CameraTest::SetUp();
  std::filesystem::create_directories(scratch() + "IMAGES");
  restart();
}

void ImageTest::TearDown() {
  station::close_data_file();
  CameraTest::TearDown();
}

// SetUp comes through here too, so a first start and a restart take the same steps. The data file
// is closed before the machine is started anew.
void ImageTest::restart(const std::string& settings) {
  station::close_data_file();
  start_cameras(settings);
  station::read_date_now();
  station::read_time_now();
  station::directories.files = scratch();
  station::directories.image = scratch() + "IMAGES\\";
  // Filled before the file is opened, so a byte of the record that nothing sets afterwards shows
  // as 0xEE rather than as a plausible zero.
  std::memset(&station::data_record, 0xEE, sizeof station::data_record);
  station::open_data_file();
}

void ImageTest::take_image(const Shot& shot, uint16_t (*value)(int line, int column)) {
  camera::MISC& misc = *camera::current.misc;
  camera::CAM_EXP& exp = *camera::current.exp;
  const int side = 512 / shot.binning;
  image::page_frame = image::ems_page_frame();
  for (int line = 0; line < side; ++line) {
    for (int column = 0; column < side; ++column) {
      uint32_t word = uint32_t(line * side + column);
      // Window 0 is remapped whenever the word index reaches a multiple of the page size; word 0
      // maps page 0 before the first write.
      if (word % image::kEmsPageWords == 0)
        image::ems_map(0, misc.ems_handle, uint16_t(word / image::kEmsPageWords));
      uint16_t v = value(line, column);
      std::memcpy(image::ems_window(0) + 2 * (word % image::kEmsPageWords), &v, 2);
    }
  }
  exp.sbin = exp.pbin = static_cast<int16_t>(shot.binning);
  exp.exposure = shot.exposure;
  misc.exp_type = static_cast<uint8_t>(shot.exp_type);
  misc.filter_wheel = static_cast<uint8_t>(shot.filter);
  misc.exp_scale = shot.scale;
  misc.exp_date = station::date_now;
  misc.exp_time = station::TimeRecord{21, 30, 5, 0};
  // Pixels, not bytes: binning 2 gives 256 * 256 = 65536.
  misc.image_size = side * side;
  // The header calls come after the fields of misc and exp are set, so they see this shot's
  // values.
  camera::set_header_misc(camera::current.header, misc);
  camera::set_header_sys(camera::current.header, *camera::current.sys);
  camera::set_header_exp(camera::current.header, exp);
  if (interp::is_qxb()) station::readout_data_record = station::data_record;
}

std::string ImageTest::data_file() const { return read_file(scratch() + "QX_DATA.DAT"); }

// Reads the page by handle, without a call to ems_map; the explicit length keeps zero bytes in the
// string.
std::string ImageTest::ems_page(int page) {
  const uint8_t* data = ems().page_data(uint16_t(camera::current.misc->ems_handle), uint16_t(page));
  return std::string(reinterpret_cast<const char*>(data), image::kEmsPageBytes);
}

}  // namespace qx_test
