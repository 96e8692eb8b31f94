// Drawing through the bank window: each row span is written as runs of bytes inside the
// window, with at most one bank switch where the span crosses a 64 KB boundary.
#include "display/draw.h"

#include <cstring>

#include "display/vesa.h"
#include "platform/pc.h"

namespace display {

namespace {

constexpr uint16_t kSequencerIndex = 0x3C4;
constexpr uint16_t kSequencerData = 0x3C5;
constexpr uint8_t kClockingMode = 1;  // sequencer register 1
constexpr uint8_t kScreenOff = 0x20;  // its screen-off bit

// Linear video memory offset of (x, y), modulo 2^32 for points above or left of the screen.
uint32_t offset_of(int32_t x, int32_t y) { return static_cast<uint32_t>(y * kScreenWidth + x); }

uint16_t bank_of(uint32_t offset) { return static_cast<uint16_t>(offset / kBankBytes); }
uint16_t address_of(uint32_t offset) { return static_cast<uint16_t>(offset % kBankBytes); }

// Writes `count` (< 64 KB) bytes from linear `offset` on; put(destination, first, n)
// stores bytes first .. first + n - 1 of the span.
template <typename Put>
void write_span(uint32_t offset, uint32_t count, Put put) {
  uint32_t address = address_of(offset);
  set_bank(bank_of(offset));
  if (address + count <= kBankBytes) {
    put(window(static_cast<uint16_t>(address)), 0, count);
    return;
  }
  uint32_t first = kBankBytes - address;
  put(window(static_cast<uint16_t>(address)), 0, first);
  set_bank(static_cast<uint16_t>(bank_of(offset) + 1));
  put(window(0), first, count - first);
}

void plot(int32_t x, int32_t y, uint8_t colour) {
  uint32_t offset = offset_of(x, y);
  set_bank(bank_of(offset));
  *window(address_of(offset)) = colour;
}

}  // namespace

void put_pixel(int16_t x, int16_t y, uint8_t colour) { plot(x, y, colour); }

void hline(int16_t x1, int16_t x2, int16_t y, uint8_t colour) {
  int32_t count = int32_t{x2} - x1;
  if (count <= 0) return;
  write_span(offset_of(x1, y), static_cast<uint32_t>(count),
             [colour](uint8_t* to, uint32_t, uint32_t n) { std::memset(to, colour, n); });
}

void vline(int16_t x, int16_t y1, int16_t y2, uint8_t colour) {
  for (int32_t y = y1; y < y2; ++y) plot(x, y, colour);
  current_bank = kNoBank;
}

void blit_rows(int16_t x, int16_t y, int16_t w, int16_t h, const uint8_t* source) {
  if (w <= 0) return;
  for (int32_t row = 0; row < h; ++row) {
    const uint8_t* from = source + row * w;
    write_span(
        offset_of(x, y + row), static_cast<uint32_t>(w),
        [from](uint8_t* to, uint32_t first, uint32_t n) { std::memcpy(to, from + first, n); });
  }
}

void clear_screen() {
  platform::out8(kSequencerIndex, kClockingMode);
  uint8_t clocking = platform::in8(kSequencerData);
  platform::out8(kSequencerData, clocking | kScreenOff);
  for (uint16_t bank = 0; bank < kScreenBanks; ++bank) {
    set_bank(bank);
    std::memset(window(0), 0, kBankBytes);
  }
  platform::out16(kSequencerIndex, static_cast<uint16_t>(kClockingMode | (clocking << 8)));
}

}  // namespace display
