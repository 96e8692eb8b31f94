// Video mode query and set through the VBE functions of int 10h.
#include "display/video_mode.h"

#include "platform/pc.h"

namespace display {

namespace {
constexpr uint16_t kVbeOk = 0x004F;
}

uint16_t get_video_mode() {
  platform::Regs r;
  r.ax = 0x4F03;
  platform::int86(0x10, r);
  return r.ax == kVbeOk ? r.bx : kTextMode;
}

void set_video_mode(uint16_t mode) {
  platform::Regs r;
  r.ax = 0x4F02;
  r.bx = mode;
  platform::int86(0x10, r);
}

void return_to_text_mode() {
  if (get_video_mode() != kTextMode) set_video_mode(kTextMode);
}

}  // namespace display
