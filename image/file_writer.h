// The image file writer behind the command wthd (image_commands.h): an image file is the
// 512-byte header buffer followed by P pages of 16384 bytes straight from the camera's
// EMS buffer, P = 32 / (sbin * pbin): 524800 bytes at 1 x 1 binning, 131584 at 2 x 2,
// 33280 at 4 x 4.
#pragma once

#include <cstdint>
#include <string>

#include "camera/camera_records.h"
#include "image/image_summary.h"

namespace image {

constexpr int kBufferPages = 32;

// P for a binning. 8 x 8 binning still gets the one page that holds its 64 x 64 image,
// and a binning without factors the whole buffer, so no image data are left behind.
int image_pages(int sbin, int pbin);

// Creates the image file at `path`, never over an existing file, and writes `header` and
// the first `pages` logical pages of `handle` (qxb: the pages first, then the header).
// Keeps `misc`'s pixel_min and pixel_max up to date page by page (values unsigned), and
// shows each page written to `summary` when there is one. Reports any failure and returns
// false; a partial file stays on disk.
bool write_image_file(const std::string& path, const uint8_t* header, int16_t handle, int pages,
                      camera::MISC& misc, ImageSummary* summary = nullptr);

}  // namespace image
