// EMS driver calls, start-up checks and the per-camera buffers.
#include "image/ems.h"

#include <cstring>

#include "camera/cameras.h"
#include "camera/fatal_stop.h"
#include "platform/pc.h"
#include "platform/program_exit.h"

namespace image {

platform::FarPtr page_frame;

namespace {

constexpr uint8_t kEmsInterrupt = 0x67;
constexpr uint8_t kGetPageFrame = 0x41;
constexpr uint8_t kAllocatePages = 0x43;
constexpr uint8_t kMapPage = 0x44;
constexpr uint8_t kFreePages = 0x45;
constexpr uint8_t kGetVersion = 0x46;
constexpr uint16_t kPhysicalPageParagraphs = kEmsPageBytes / 16;
constexpr int kMinimumVersion = 0x40;

// Calls EMS function `function` with the other registers as set in `r`; returns the status.
uint8_t ems_call(uint8_t function, platform::Regs& r) {
  r.set_ah(function);
  platform::int86(kEmsInterrupt, r);
  return r.ah();
}

bool g_release_at_exit = false;

}  // namespace

bool ems_present() {
  // The segment of vector 67h, as the vector table at 0000:019C holds it.
  uint16_t segment = platform::peek16(platform::FarPtr{0, kEmsInterrupt * 4 + 2});
  const uint8_t* name = platform::real_ptr(platform::FarPtr{segment, 10});
  return std::memcmp(name, "EMMXXXX0", 8) == 0;
}

int ems_version() {
  platform::Regs r;
  if (ems_call(kGetVersion, r) != 0) return -1;
  return r.al();
}

platform::FarPtr ems_page_frame() {
  platform::Regs r;
  if (ems_call(kGetPageFrame, r) != 0) return platform::FarPtr{};
  return platform::FarPtr{r.bx, 0};
}

int16_t ems_alloc(uint32_t bytes) {
  platform::Regs r;
  r.bx = static_cast<uint16_t>((bytes + kEmsPageBytes - 1) / kEmsPageBytes);
  if (ems_call(kAllocatePages, r) != 0) return 0;
  return static_cast<int16_t>(r.dx);
}

int ems_map(int physical, int16_t handle, uint16_t logical) {
  platform::Regs r;
  r.set_al(static_cast<uint8_t>(physical));
  r.bx = logical;
  r.dx = static_cast<uint16_t>(handle);
  return ems_call(kMapPage, r) == 0 ? 0 : -1;
}

void ems_free(int16_t handle) {
  platform::Regs r;
  r.dx = static_cast<uint16_t>(handle);
  ems_call(kFreePages, r);
}

uint8_t* ems_window(int physical) {
  return platform::real_ptr(platform::FarPtr{
      static_cast<uint16_t>(page_frame.segment + physical * kPhysicalPageParagraphs), 0});
}

void ems_startup_checks() {
  if (!ems_present())
    camera::fatal_stop(255, "EMM capability not present - check system configuration.\n");
  if (ems_version() < kMinimumVersion)
    camera::fatal_stop(255, "EMM version incorrect - check system configuration.\n");
  page_frame = ems_page_frame();
  if (page_frame.is_null())
    camera::fatal_stop(255, "Unable to locate EMS page frame - check system configuration.\n");
}

void allocate_camera_buffer() {
  // EMS pages stay allocated after a DOS program ends unless it frees them, so every end
  // of the program gives them back, the fatal ones included.
  if (!g_release_at_exit) {
    g_release_at_exit = true;
    platform::at_program_exit(release_camera_buffers);
  }
  camera::MISC& misc = *camera::current.misc;
  misc.ems_handle = ems_alloc(kCameraBufferBytes);
  if (misc.ems_handle == 0)
    camera::fatal_stop(255, "Unable to allocate EMS memory. Cannot proceed.\n");
  misc.image_size = 0;
}

void release_camera_buffers() {
  for (camera::CameraSlot& slot : camera::camera_slots) {
    if (slot.misc.ems_handle == 0) continue;
    ems_free(slot.misc.ems_handle);
    slot.misc.ems_handle = 0;
  }
}

}  // namespace image
