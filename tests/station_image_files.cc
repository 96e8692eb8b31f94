// Making station image files for tests from the records, the station's names and the LZW
// codec.
#include "tests/station_image_files.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "camera/cameras.h"
#include "image/file_writer.h"
#include "image/image_names.h"
#include "image/lzw_codec.h"
#include "image/lzw_file.h"

namespace qx_test {

// Builds image records, turns them into file bytes and stores them under the names the station's
// own code gives. auroral_image borrows the start-up defaults from the global camera slots, and
// night_image varies its date, time and pattern. raw_image_file writes the header and calls the
// pattern for every pixel; write_station_image adds directory, name and optional compression. The
// pattern must be set before a file is made.
ImageSpec auroral_image(int cam) {
  // The station's own start-up values, taken from its records code and put back after.
  auto saved = std::make_unique<camera::CameraSlot[]>(camera::kCameraCount);
  std::copy(std::begin(camera::camera_slots), std::end(camera::camera_slots), saved.get());
  camera::CurrentCamera saved_current = camera::current;
  camera::reset_camera_slots();  // makes slot 0 current
  // The camera number is set before the defaults are made, while the records are still read from
  // slot 0.
  camera::current.number = static_cast<int16_t>(cam);
  camera::set_record_defaults();
  ImageSpec spec{camera::camera_slots[0].misc, camera::camera_slots[0].sys,
                 camera::camera_slots[0].exp, nullptr};
  // The spec holds copies by now, so the slots and the current camera can go back as they were.
  std::copy(saved.get(), saved.get() + camera::kCameraCount, camera::camera_slots);
  camera::current = saved_current;

  camera::MISC& m = spec.misc;
  m.cam_enable = 3;
  m.filter_wheel = 2;
  camera::set_text_field(m.filter_name, "OI557");
  m.exp_type = 1;
  m.exp_scale = 1000;
  spec.exp.exposure = 30;
  m.exp_date = {15, 3, 2026, 0, 0};
  m.exp_time = {21, 30, 5, 27};
  // 256 x 256 pixels of two bytes each.
  m.image_size = 131072;
  m.ems_handle = 1;
  camera::set_text_field(m.location, "Test Station, 69.6 N 19.2 E");
  camera::set_text_field(m.azimuth, "12.5");
  camera::set_text_field(m.lens, "F/1.4");
  camera::set_text_field(m.operator_, "AB");
  m.tcf = {-423, -430, -420, -425, 8};
  m.tei = {215, 210, 220, 214, 8};
  m.afb_id = 3;
  m.afb_port = 1;
  spec.pattern = [](int line, int pixel) {
    return static_cast<uint16_t>((line * 256 + pixel) ^ 0x5A5A);
  };
  return spec;
}

// The result stays within 40 to 219: index 16 gives 216, and index 17 wraps to 47.
int arc_line(int index) { return 40 + (index * 11) % 180; }

ImageSpec night_image(int index, int first_minute, int step_minutes) {
  ImageSpec spec = auroral_image(0);
  int minutes = first_minute + index * step_minutes;
  // With a first minute of 1260 and a step of 10, index 20 gives minute 1460: day 32, stored as
  // April 1st at 00:20. The fixed weekdays, 2 and 3, fit one midnight crossing only.
  int day = 31 + minutes / 1440;
  spec.misc.exp_date = day > 31 ? station::DateRecord{uint8_t(day - 31), 4, 2026, 3, 0}
                                : station::DateRecord{31, 3, 2026, 2, 0};
  spec.misc.exp_time = {uint8_t(minutes / 60 % 24), uint8_t(minutes % 60), 0, 0};
  int arc = arc_line(index);
  spec.pattern = [arc](int line, int pixel) -> uint16_t {
    int dx = pixel - 128, dy = line - 128;
    if (dx * dx + dy * dy > 120 * 120) return 300;
    int d = line - arc;
    // The arc covers d from -6 to 5, with 9000 at its centre, 5400 at the upper edge and 6500 at
    // the lower. The sky elsewhere runs from 800 to 807.
    return static_cast<uint16_t>(d >= -6 && d < 6 ? 9000 - 100 * d * d : 800 + (pixel & 7));
  };
  return spec;
}

std::vector<uint8_t> raw_image_file(const ImageSpec& spec) {
  std::vector<uint8_t> file(camera::kHeaderSize, 0);
  camera::set_header_misc(file.data(), spec.misc);
  camera::set_header_sys(file.data(), spec.sys);
  camera::set_header_exp(file.data(), spec.exp);
  int pages = image::image_pages(spec.exp.sbin, spec.exp.pbin);
  // Whole pages of 8192 pixels are allocated, so whatever the image does not fill stays zero.
  std::vector<uint16_t> pixels(size_t(pages) * 8192, 0);
  // The record's rows give the width and its cols the number of lines, each divided by its own
  // binning.
  int width = spec.exp.rows / spec.exp.pbin, lines = spec.exp.cols / spec.exp.sbin;
  for (int line = 0; line < lines; ++line)
    for (int pixel = 0; pixel < width; ++pixel)
      pixels[size_t(line) * width + pixel] = spec.pattern(line, pixel);
  // Pixels are stored in the host's byte order.
  auto* bytes = reinterpret_cast<const uint8_t*>(pixels.data());
  file.insert(file.end(), bytes, bytes + pixels.size() * 2);
  return file;
}

std::string station_file_name(const ImageSpec& spec, int sequence) {
  const camera::MISC& m = spec.misc;
  // Type, scale and exposure all shape the name, so exp_type must be one that exposure_kind knows,
  // as its result is dereferenced unchecked.
  int seconds = image::exposure_seconds(m.exp_scale, spec.exp.exposure);
  return image::image_file_name(*image::exposure_kind(m.exp_type), m.exp_date.day, m.cam_no,
                                m.filter_wheel, seconds, sequence);
}

std::string station_directory(const ImageSpec& spec) {
  const camera::MISC& m = spec.misc;
  std::string dir =
      image::image_directory(*image::exposure_kind(m.exp_type), m.cam_no, m.filter_wheel);
  // The naming code separates with backslashes, which the host's file system would take as part of
  // a name.
  std::replace(dir.begin(), dir.end(), '\\', '/');
  dir.pop_back();  // the trailing separator
  return dir;
}

std::string write_station_image(const std::string& root, const ImageSpec& spec, int sequence,
                                bool compressed) {
  std::string dir = root + "/" + station_directory(spec);
  std::filesystem::create_directories(dir);
  std::string path = dir + "/" + station_file_name(spec, sequence);
  std::vector<uint8_t> bytes = raw_image_file(spec);
  if (compressed) {
    // The path changes along with the bytes, so no raw file is left beside the compressed one. The
    // header is compressed together with the pixels.
    path = image::compressed_file_path(path);
    bytes = image::lzw_compress(bytes);
  }
  write_bytes(path, bytes);
  return path;
}

void write_bytes(const std::string& path, const std::vector<uint8_t>& bytes) {
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

std::vector<uint8_t> read_bytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

}  // namespace qx_test
