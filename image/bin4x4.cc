// The command bin4x4: the current camera's 256 x 256 image (2 x 2 binning) becomes a
// 128 x 128 image in place in EMS, each 2 x 2 block of pixels added in 16 bits, and is
// marked as 4 x 4 binned. Physical pages 0 and 1 hold the two result pages, pages 2 and 3
// the pair of source pages being read; output never overtakes the source still unread.
#include <cstring>

#include "camera/cameras.h"
#include "image/ems.h"
#include "image/image_commands.h"
#include "interp/report.h"

namespace image {

namespace {

constexpr int kSourceSide = 256;
constexpr int kSourcePages = 8;
constexpr int kLinesPerPagePair = 2 * kEmsPageWords / kSourceSide;  // 64
constexpr int kBinnedSize = 32768;                                  // header image_size

uint16_t word_at(const uint8_t* base, uint32_t index) {
  uint16_t value;
  std::memcpy(&value, base + 2 * index, 2);
  return value;
}

bool map_pair(int physical, int16_t handle, int logical) {
  if (ems_map(physical, handle, static_cast<uint16_t>(logical)) == 0 &&
      ems_map(physical + 1, handle, static_cast<uint16_t>(logical + 1)) == 0)
    return true;
  interp::report_msg(interp::kError, "Could not map page.\n");
  return false;
}

}  // namespace

Position cmd_bin4x4(Position p) {
  uint8_t* header = camera::current.header;
  camera::MISC snapshot = camera::header_misc(header);
  camera::CAM_EXP snapshot_exp = camera::header_exp(header);
  // Binning anything but a 2 x 2 image (or one already binned) would destroy it.
  if (snapshot.image_size == 0 || snapshot.ems_handle == 0 || snapshot_exp.sbin != 2 ||
      snapshot_exp.pbin != 2) {
    interp::report_msg(interp::kError, "ERROR: No 2 x 2 binned image to bin for this camera.\n");
    return p;
  }
  page_frame = ems_page_frame();
  if (page_frame.is_null()) {
    interp::report_msg(interp::kError, "Unable to locate EMS page frame. Unable to proceed.\n");
    return p;
  }
  const int16_t handle = snapshot.ems_handle;
  if (!map_pair(0, handle, 0)) return p;
  // Physical pages 0-1 and 2-3 are each one run of 32 KB in the page frame.
  uint8_t* out = ems_window(0);
  const uint8_t* source = ems_window(2);
  for (int q = 0; q < kSourcePages; q += 2) {
    if (!map_pair(2, handle, q)) return p;
    for (int j = 0; j < kLinesPerPagePair; j += 2) {
      for (int k = 0; k < kSourceSide; k += 2) {
        const uint32_t top = uint32_t(j * kSourceSide + k), bottom = top + kSourceSide;
        const uint16_t sum =
            static_cast<uint16_t>(word_at(source, top) + word_at(source, top + 1) +
                                  word_at(source, bottom) + word_at(source, bottom + 1));
        std::memcpy(out, &sum, 2);
        out += 2;
      }
    }
  }
  snapshot_exp.sbin = snapshot_exp.pbin = 4;
  camera::set_header_exp(header, snapshot_exp);
  camera::current.exp->sbin = camera::current.exp->pbin = 4;
  snapshot.image_size = kBinnedSize;
  camera::set_header_misc(header, snapshot);
  return p;
}

}  // namespace image
