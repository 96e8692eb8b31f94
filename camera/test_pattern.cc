// tp: a grey-scale test pattern of square blocks written into the current camera's EMS
// buffer in place of an image, for checking the file writer and the view.
#include "camera/camera_commands.h"
#include "camera/cameras.h"
#include "camera/command_args.h"
#include "image/ems.h"
#include "interp/report.h"

namespace camera {

namespace {

constexpr int kSide = 512;         // lines and pixels of the pattern
constexpr int kLinesPerPage = 16;  // 512-word lines in one EMS page
constexpr int kPatternPhysicalPage = 0;
constexpr int32_t kPatternImageSize = 524288;

// Word (line, pixel) of the pattern with block factor k (1: 64-pixel blocks of 256 grey
// steps; 2: 32-pixel blocks of 64 steps), in 16-bit unsigned arithmetic.
uint16_t pattern_word(int line, int pixel, int k) {
  const int block = 64 / k;
  return static_cast<uint16_t>((256 / (k * k)) * ((line / block) * 8 * k + pixel / block + 1) - 1);
}

}  // namespace

Position cmd_tp(Position p) {
  int16_t g;
  if (!take_number(p, &g, "ERROR: 'gray_scale' value expected. (64 or 256)\n")) return p;
  if (g != 64 && g != 256) {
    interp::report_msg(interp::kError, "ERROR: 'gray_scale' value must be 64 or 256.\n");
    return p;
  }
  const int k = g == 64 ? 1 : 2;
  if (current.exp->pbin != 1 || current.exp->sbin != 1) {
    interp::report_msg(interp::kError, "ERROR: serial and parallel binning must be one.\n");
    return p;
  }
  platform::FarPtr frame = image::ems_page_frame();
  if (frame.is_null()) {
    interp::report_msg(interp::kError, "Unable to locate EMS page frame. Unable to proceed.\n");
    return p;
  }
  image::page_frame = frame;
  const int16_t handle = current.misc->ems_handle;
  uint16_t* const window = reinterpret_cast<uint16_t*>(image::ems_window(kPatternPhysicalPage));
  uint16_t* out = window;
  for (int line = 0; line < kSide; ++line) {
    if (line % kLinesPerPage == 0) {
      image::ems_map(kPatternPhysicalPage, handle, static_cast<uint16_t>(line / kLinesPerPage));
      out = window;
    }
    for (int pixel = 0; pixel < kSide; ++pixel) *out++ = pattern_word(line, pixel, k);
  }
  current.misc->image_size = kPatternImageSize;
  return p;
}

}  // namespace camera
