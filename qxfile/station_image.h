// A station image file in memory: the records of its 512-byte header, the geometry its
// binning gives and its pixels, checked on the way in so that every later step can
// trust them. Parsing works on bytes; reading files (raw or compressed) is elsewhere.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "camera/camera_records.h"

namespace qxfile {

constexpr size_t kPageBytes = 16384;  // one EMS page of 8192 pixels
constexpr int kImagingSize = 512;     // the CCD's imaging area, in pixels and lines

struct HeaderRecords {
  camera::MISC misc;
  camera::CAM_SYS sys;
  camera::CAM_EXP exp;
};

struct StationImage {
  HeaderRecords records;
  // The image as read out: `lines` lines (cols / sbin) of `width` pixels (rows / pbin),
  // line after line, the raw counts of the camera.
  int width = 0;
  int lines = 0;
  std::vector<uint16_t> pixels;
  uint16_t at(int line, int pixel) const { return pixels[size_t(line) * width + pixel]; }
};

// Bytes of a raw image file with these binning factors, as the station writes it (8 x 8
// binning gets the one page that holds its 64 x 64 image).
size_t raw_file_size(int sbin, int pbin);
// The largest raw image file: 1 x 1 binning.
size_t largest_raw_file();

// The records of a header (at least kHeaderSize bytes).
HeaderRecords read_header(std::span<const uint8_t> header);

// Empty when the header describes an image the station could have written, else what is
// impossible about it.
std::string header_error(const HeaderRecords& records);

struct ParsedImage {
  std::optional<StationImage> image;
  std::string error;    // set when there is no image
  std::string warning;  // about an image that was still taken out
};

// Checks a whole raw file (header, then pixel pages) and takes its image out. A file
// longer than its binning needs, up to the largest image file (qxb writes the pages of the
// binning set when it writes, which may have changed since the readout), gives its image
// from the first pages, with a warning.
ParsedImage parse_station_image(std::span<const uint8_t> file);

}  // namespace qxfile
