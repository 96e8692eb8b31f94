// Mode 0x101 through the VBE functions of int 10h; bank switching; DAC loading.
#include "display/vesa.h"

#include "display/video_mode.h"
#include "platform/console.h"
#include "platform/pc.h"
#include "platform/program_exit.h"

namespace display {

uint16_t current_bank = kNoBank;

namespace {

constexpr uint8_t kVideoInterrupt = 0x10;
constexpr uint16_t kVbeOk = 0x004F;
constexpr uint16_t kVbeControllerInfo = 0x4F00;
constexpr uint16_t kVbeModeInfo = 0x4F01;
constexpr uint16_t kVbeSetMode = 0x4F02;
constexpr uint16_t kVbeWindowControl = 0x4F05;
constexpr uint16_t kSetWindowA = 0x0000;  // BX of window control: BH 0 set, BL 0 window A
constexpr int kInfoBlockBytes = 256;

// Fields of the VBE mode information block that the station reads.
constexpr int kModeInfoGranularity = 4;  // window granularity, KB
constexpr int kModeInfoWindowSize = 6;   // window size, KB
constexpr int kModeInfoWindowA = 8;      // window A segment

constexpr uint16_t kWindowKb = 64;
constexpr uint16_t kWindowSegment = 0xA000;
constexpr int kGreyLevels = 64;

constexpr uint16_t kDacWriteIndex = 0x3C8;
constexpr uint16_t kDacData = 0x3C9;

struct ModeInfo {
  uint16_t granularity_kb;
  uint16_t window_kb;
  uint16_t window_segment;
};

// The mode information kept from graphics_init; until then the usual window, so that
// drawing before graphics mode is harmless.
ModeInfo g_mode{kWindowKb, kWindowKb, kWindowSegment};

uint16_t le16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }

bool vbe(platform::Regs& r) {
  platform::int86(kVideoInterrupt, r);
  return r.ax == kVbeOk;
}

// A window we can draw through. The granularity must divide 64 KB, or bank positions
// could not be expressed in its units (and 0 would divide by zero).
bool window_usable(const ModeInfo& m) {
  return m.window_kb == kWindowKb && m.window_segment == kWindowSegment && m.granularity_kb > 0 &&
         m.granularity_kb <= kWindowKb && kWindowKb % m.granularity_kb == 0;
}

[[noreturn]] void give_up(const char* message) {
  return_to_text_mode();
  platform::con_printf("%s", message);
  platform::exit_program(0);
}

}  // namespace

void graphics_init() {
  uint8_t block[kInfoBlockBytes] = {};
  platform::Regs r;
  r.ax = kVbeControllerInfo;
  r.es_di = block;
  if (!vbe(r)) give_up("VESA driver not found\n");

  r = platform::Regs{};
  r.ax = kVbeModeInfo;
  r.cx = kGraphicsMode;
  r.es_di = block;
  if (!vbe(r)) give_up("This mode not supported 1\n");
  ModeInfo mode{le16(block + kModeInfoGranularity), le16(block + kModeInfoWindowSize),
                le16(block + kModeInfoWindowA)};
  if (!window_usable(mode)) give_up("This mode not supported 2\n");

  r = platform::Regs{};
  r.ax = kVbeSetMode;
  r.bx = kGraphicsMode;
  if (!vbe(r)) give_up("This mode not supported 3\n");
  g_mode = mode;

  for (int i = 0; i < kGreyLevels; ++i) {
    uint8_t level = static_cast<uint8_t>(i);
    set_dac(level, level, level, level);
  }
  current_bank = kNoBank;
}

void set_bank(uint16_t bank) {
  if (bank == current_bank) return;
  current_bank = bank & 7;
  platform::Regs r;
  r.ax = kVbeWindowControl;
  r.bx = kSetWindowA;
  r.dx = static_cast<uint16_t>((bank & 7) * (kWindowKb / g_mode.granularity_kb));
  platform::int86(kVideoInterrupt, r);
}

void set_dac(uint8_t index, uint8_t red, uint8_t green, uint8_t blue) {
  platform::out8(kDacWriteIndex, index);
  platform::out8(kDacData, red);
  platform::out8(kDacData, green);
  platform::out8(kDacData, blue);
}

uint8_t* window(uint16_t address) {
  return platform::real_ptr(platform::FarPtr{g_mode.window_segment, 0}) + address;
}

}  // namespace display
