// The two VBE information blocks the video BIOS fills into a caller's 256-byte buffer:
// controller information (function 0) and mode information (function 1). Fields are
// little-endian; far pointers are offset then segment.
#pragma once

#include <cstddef>
#include <cstdint>

namespace sim {

#pragma pack(push, 1)
struct VbeControllerInfo {
  char signature[4];      // "VESA"
  uint16_t version;       // BCD, 0x0102 for VBE 1.2
  uint32_t oem_string;    // far pointer to the adapter's name
  uint32_t capabilities;  // 0: fixed 6-bit DAC
  uint32_t mode_list;     // far pointer to the mode numbers, ended by 0xFFFF
  uint16_t total_memory;  // video memory in 64 KB blocks
  uint8_t reserved[236];
};

struct VbeModeInfo {
  uint16_t mode_attributes;     // bit 0 usable here, 1 extended fields, 3 colour, 4 graphics
  uint8_t window_a_attributes;  // bit 0 present, 1 readable, 2 writable
  uint8_t window_b_attributes;
  uint16_t granularity_kb;  // window positions are in these units
  uint16_t window_kb;       // window size
  uint16_t window_a_segment;
  uint16_t window_b_segment;
  uint32_t window_function;  // far pointer for direct window calls; 0: use int 10h
  uint16_t bytes_per_line;
  uint16_t width;
  uint16_t height;
  uint8_t char_width;
  uint8_t char_height;
  uint8_t planes;
  uint8_t bits_per_pixel;
  uint8_t banks;
  uint8_t memory_model;  // 4: packed pixel
  uint8_t bank_kb;
  uint8_t image_pages;   // complete screens that fit in video memory, less one
  uint8_t reserved_one;  // 1
  uint8_t reserved[225];
};
#pragma pack(pop)

static_assert(sizeof(VbeControllerInfo) == 256 && sizeof(VbeModeInfo) == 256);
static_assert(offsetof(VbeControllerInfo, version) == 4);
static_assert(offsetof(VbeControllerInfo, oem_string) == 6);
static_assert(offsetof(VbeControllerInfo, capabilities) == 10);
static_assert(offsetof(VbeControllerInfo, mode_list) == 14);
static_assert(offsetof(VbeControllerInfo, total_memory) == 18);
static_assert(offsetof(VbeModeInfo, window_a_attributes) == 2);
static_assert(offsetof(VbeModeInfo, window_b_attributes) == 3);
static_assert(offsetof(VbeModeInfo, granularity_kb) == 4);
static_assert(offsetof(VbeModeInfo, window_kb) == 6);
static_assert(offsetof(VbeModeInfo, window_a_segment) == 8);
static_assert(offsetof(VbeModeInfo, window_b_segment) == 10);
static_assert(offsetof(VbeModeInfo, window_function) == 12);
static_assert(offsetof(VbeModeInfo, bytes_per_line) == 16);
static_assert(offsetof(VbeModeInfo, width) == 18);
static_assert(offsetof(VbeModeInfo, height) == 20);
static_assert(offsetof(VbeModeInfo, char_width) == 22);
static_assert(offsetof(VbeModeInfo, char_height) == 23);
static_assert(offsetof(VbeModeInfo, planes) == 24);
static_assert(offsetof(VbeModeInfo, bits_per_pixel) == 25);
static_assert(offsetof(VbeModeInfo, banks) == 26);
static_assert(offsetof(VbeModeInfo, memory_model) == 27);
static_assert(offsetof(VbeModeInfo, bank_kb) == 28);
static_assert(offsetof(VbeModeInfo, image_pages) == 29);
static_assert(offsetof(VbeModeInfo, reserved_one) == 30);

}  // namespace sim
