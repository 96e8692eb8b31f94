// Station files made from the records, for the tests of the tools that read them: image
// headers with chosen fields over the station's start-up defaults, pixel patterns, files
// raw or LZW-compressed under the station's names and directories, temperature logs.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "camera/camera_records.h"

namespace qx_test {

struct ImageSpec {
  camera::MISC misc;
  camera::CAM_SYS sys;
  camera::CAM_EXP exp;
  // Count of each pixel (line, pixel in the line) of the image as read out.
  std::function<uint16_t(int line, int pixel)> pattern;
};

// The start-up records of camera `cam` (2x2 binning of the full CCD), made an auroral
// image of 30 s through filter 2 "OI557" at 2026-03-15 21:30:05.27, with a site and
// temperatures, and a pattern that tells every pixel of a 256 x 256 image apart.
ImageSpec auroral_image(int cam = 0);

// One image of a simulated night's auroral sequence: image `index` starts at
// `first_minute` + index * `step_minutes` minutes after 2026-03-31 00:00 (so a night from
// 21:00 crosses into April 1st), and shows the all-sky field (a circle of radius 120
// around the centre of the 256 x 256 image, bias 300 outside) with an east-west arc 12
// lines wide whose line is arc_line(index).
ImageSpec night_image(int index, int first_minute, int step_minutes);
int arc_line(int index);

// The raw file: the 512-byte header, then the pixel pages.
std::vector<uint8_t> raw_image_file(const ImageSpec& spec);

// The station's name ("A1502030.000") and directory ("AURORAL/CAM0/FILT2") of the image,
// made by the station's own naming code.
std::string station_file_name(const ImageSpec& spec, int sequence);
std::string station_directory(const ImageSpec& spec);

// Writes the image below `root` in the station's tree, raw or compressed (under the
// compressed name); returns the path.
std::string write_station_image(const std::string& root, const ImageSpec& spec, int sequence,
                                bool compressed);

void write_bytes(const std::string& path, const std::vector<uint8_t>& bytes);
std::vector<uint8_t> read_bytes(const std::string& path);

}  // namespace qx_test
