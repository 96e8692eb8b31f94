// The VESA graphics screen: entering mode 0x101 (640 x 480, one palette byte per pixel,
// 640 bytes per row) with its 64-level grey ramp, the 64 KB window onto video memory
// (the bank) and the palette entries. All drawing goes through window A as the adapter's
// mode information describes it.
#pragma once

#include <cstdint>

namespace display {

constexpr int kScreenWidth = 640;
constexpr int kScreenHeight = 480;
constexpr uint32_t kBankBytes = 0x10000;
constexpr int kScreenBanks = 5;    // rows 0 to 479 lie in banks 0 to 4
constexpr uint16_t kNoBank = 255;  // current_bank when the next drawing must select afresh
static_assert(kScreenBanks * kBankBytes >= uint32_t{kScreenWidth} * kScreenHeight);

// The bank last selected, or kNoBank.
extern uint16_t current_bank;

// Enters mode 0x101 and loads palette entries 0..63 with the grey ramp. When the adapter
// has no VBE or cannot give the mode with a 64 KB window at segment A000, it prints the
// reason on standard output and ends the program with exit status 0.
void graphics_init();

// Puts the window at bank `bank` AND 7 (64 KB units), unless `bank` is current_bank.
void set_bank(uint16_t bank);

// Loads palette entry `index` (6-bit components, 0 to 63).
void set_dac(uint8_t index, uint8_t red, uint8_t green, uint8_t blue);

// Host address of byte `address` of window A.
uint8_t* window(uint16_t address);

}  // namespace display
