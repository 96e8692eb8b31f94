// The expanded-memory image store: the thin layer over the EMS driver (int 67h), the
// start-up checks, the page frame of four 16 KB physical pages, and each camera's 512 KB
// buffer. An image lies packed in readout order from logical page 0 of its camera's
// handle: word i is in logical page i / 8192 at byte 2 * (i % 8192).
#pragma once

#include <cstdint>

#include "platform/memory.h"

namespace image {

constexpr uint32_t kEmsPageBytes = 16384;
constexpr uint32_t kEmsPageWords = kEmsPageBytes / 2;
constexpr int kPhysicalPages = 4;
constexpr uint32_t kCameraBufferBytes = 524288;  // 32 pages per camera

// The page frame found at start-up (and looked up again by the users that need it).
extern platform::FarPtr page_frame;

// True when the int 67h driver's device name "EMMXXXX0" is in place.
bool ems_present();
// BCD version (0x40 for 4.0), or -1 on error.
int ems_version();
// The page frame as segment:0, or a null address on error.
platform::FarPtr ems_page_frame();
// A handle for `bytes` rounded up to whole pages, or 0 on error.
int16_t ems_alloc(uint32_t bytes);
// Maps logical page `logical` of `handle` at physical page `physical`: 0, or -1 on error.
int ems_map(int physical, int16_t handle, uint16_t logical);
void ems_free(int16_t handle);

// Host address of physical page 0..3 of `page_frame`.
uint8_t* ems_window(int physical);

// Presence, version (at least 4.0) and page frame; each failure returns the display to
// text mode, prints its message and ends the program with status 255.
void ems_startup_checks();

// Allocates the current camera's buffer into its ems_handle and sets image_size to 0;
// ends the program (status 255) when EMS has no room. The first allocation also makes
// every end of the program release the buffers.
void allocate_camera_buffer();
// Frees camera 0's and then camera 1's buffer, each only once.
void release_camera_buffers();

}  // namespace image
