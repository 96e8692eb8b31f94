// Header checks and pixel extraction of raw station image files.
#include "qxfile/station_image.h"

#include <cstring>

#include "image/file_writer.h"
#include "qxfile/text.h"

namespace qxfile {

namespace {
// Turns the bytes of a raw file into an image in a fixed order: length, header records, header
// check, file size, then pixels. The header check has to precede the rest because the binning
// factors it admits are used as divisors and to work out the expected size. Each refusal returns
// at once with its reason and no image.
bool is_binning_factor(int f) { return f == 1 || f == 2 || f == 4 || f == 8; }
ParsedImage refused(std::string error) { return {{}, std::move(error), ""}; }
}  // namespace

size_t raw_file_size(int sbin, int pbin) {
  // For 2x2 binning this is 512 + 8 * 16384 = 131584 bytes.
  return camera::kHeaderSize + size_t(image::image_pages(sbin, pbin)) * kPageBytes;
}

size_t largest_raw_file() { return raw_file_size(1, 1); }

HeaderRecords read_header(std::span<const uint8_t> header) {
  // The length is not checked here; callers make sure of a full header first.
  return {camera::header_misc(header.data()), camera::header_sys(header.data()),
          camera::header_exp(header.data())};
}

std::string header_error(const HeaderRecords& r) {
  const camera::CAM_EXP& e = r.exp;
  // Comes first because the factors divide the region below; a zero must not get that far.
  if (!is_binning_factor(e.sbin) || !is_binning_factor(e.pbin))
    return strprintf("impossible header: binning %dx%d (sbin and pbin are 1, 2, 4 or 8)", e.sbin,
                     e.pbin);
  if (e.cols < 1 || e.cols > kImagingSize || e.rows < 1 || e.rows > kImagingSize)
    return strprintf("impossible header: region of %d lines of %d pixels (1 to 512 each)", e.cols,
                     e.rows);
  // Integer division: 1 line with sbin 2 gives 0 lines, an empty image.
  if (e.cols / e.sbin == 0 || e.rows / e.pbin == 0)
    return strprintf(
        "impossible header: region of %d lines of %d pixels is smaller than its %dx%d "
        "binning",
        e.cols, e.rows, e.sbin, e.pbin);
  if (r.misc.pixel_bits != 16)
    return strprintf("impossible header: pixel_bits %d (station images have 16)",
                     r.misc.pixel_bits);
  return "";
}

ParsedImage parse_station_image(std::span<const uint8_t> file) {
  if (file.size() < camera::kHeaderSize)
    return refused(strprintf("%zu bytes is too short for a station image (its header alone is 512)",
                             file.size()));
  StationImage image;
  image.records = read_header(file);
  if (std::string error = header_error(image.records); !error.empty()) return refused(error);
  const camera::CAM_EXP& e = image.records.exp;
  size_t expected = raw_file_size(e.sbin, e.pbin);
  std::string warning;
  // An exact size passes both tests without a warning. With 1x1 binning the expected size is
  // already the largest, so nothing longer is accepted.
  if (file.size() > expected && file.size() <= largest_raw_file())
    warning = strprintf(
        "size %zu bytes is more than its header's %dx%d binning needs (%zu bytes); the rest "
        "is ignored",
        file.size(), e.sbin, e.pbin, expected);
  else if (file.size() != expected)
    return refused(
        strprintf("size %zu bytes does not match its header's %dx%d binning (%zu expected)",
                  file.size(), e.sbin, e.pbin, expected));
  // Width comes from rows and lines from cols: 300 cols by 200 rows at 2x2 give 150 lines of 100
  // pixels.
  image.width = e.rows / e.pbin;
  image.lines = e.cols / e.sbin;
  image.pixels.resize(size_t(image.width) * image.lines);
  // The region always fits the pages: (512 / pbin) x (512 / sbin) pixels fill them exactly
  // (8 x 8 binning: half its one page, the rest holding what an earlier readout left).
  std::memcpy(image.pixels.data(), file.data() + camera::kHeaderSize,
              image.pixels.size() * sizeof(uint16_t));
  return {std::move(image), "", warning};
}

}  // namespace qxfile
