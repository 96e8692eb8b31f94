// VBE function decoding and the video memory window.
#include "sim/vbe_bios.h"

#include <cstring>

#include "sim/vbe_info_blocks.h"

namespace sim {

namespace {

// Answers int 10h VBE calls through the caller's registers: a call not meant for this adapter
// leaves them as they were, the others end with a status in AX. The current mode and window
// position form one small state, and after either is set the 64 KB window is mapped again onto
// video memory at the matching offset. Mode and window changes also call the owner's hooks, while
// the information calls only fill the caller's buffer.
constexpr uint16_t kVbeOk = 0x004F;
constexpr uint16_t kVbeFailed = 0x014F;
constexpr uint8_t kVbeFunctionPrefix = 0x4F;  // AH of every VBE function

// The VBE functions (AX).
constexpr uint16_t kVbeControllerInfo = 0x4F00;
constexpr uint16_t kVbeModeInfo = 0x4F01;
constexpr uint16_t kVbeSetMode = 0x4F02;
constexpr uint16_t kVbeGetMode = 0x4F03;
constexpr uint16_t kVbeWindowControl = 0x4F05;

constexpr uint32_t kWindowBytes = 0x10000;
constexpr uint32_t kScreenBytes = 640 * 480;
constexpr uint16_t kKeepMemory = 0x8000;    // mode-set bit 15: do not clear video memory
constexpr uint16_t kLinearBuffer = 0x4000;  // mode-set bit 14: not offered (banked only)

// The video BIOS ROM: where the controller information's far pointers lead.
constexpr uint16_t kRomSegment = 0xC000;
constexpr uint16_t kOemStringOffset = 0x0100;
constexpr uint16_t kModeListOffset = 0x0140;
constexpr char kOemString[] = "QX simulated VBE adapter";

uint32_t far_pointer(uint16_t segment, uint16_t offset) {
  // Widened before the shift, since a 16-bit segment promotes to int and 0xC000 << 16 would not
  // fit. C000h:0100h gives 0xC0000100, which little-endian memory holds offset first.
  return (uint32_t{segment} << 16) | offset;
}

}  // namespace

VbeBios::VbeBios(const VbeConfig& config, platform::ConventionalMemory& memory, VgaDac& dac,
                 VgaSequencer& sequencer)
    : config_(config),
      memory_(memory),
      dac_(dac),
      sequencer_(sequencer),
      vram_(size_t{config.memory_kb} * 1024) {
  power_on_reset();
}

// The memory object must outlive this one, whose video memory stays mapped there until now.
VbeBios::~VbeBios() { memory_.unmap_window(uint32_t{config_.window_segment} << 4, kWindowBytes); }

void VbeBios::power_on_reset() {
  // The state comes first because map_window() takes the position from it. No hook is called here,
  // and the DAC and sequencer are left alone.
  state_ = State{kVbeTextMode, 0};
  vram_.clear();
  map_window();
  write_rom_tables();
}

void VbeBios::call(platform::Regs& r) {
  if (!config_.present || r.ah() != kVbeFunctionPrefix) return;  // not ours: unchanged
  switch (r.ax) {
    case kVbeControllerInfo:
      controller_info(r);
      break;
    case kVbeModeInfo:
      mode_info(r);
      break;
    case kVbeSetMode:
      set_mode(r);
      break;
    case kVbeGetMode:
      current_mode(r);
      break;
    case kVbeWindowControl:
      window_control(r);
      break;
    default:
      r.ax = kVbeFailed;
      break;
  }
}

void VbeBios::controller_info(platform::Regs& r) {
  VbeControllerInfo info{};
  std::memcpy(info.signature, "VESA", 4);
  info.version = 0x0102;
  info.oem_string = far_pointer(kRomSegment, kOemStringOffset);
  info.mode_list = far_pointer(kRomSegment, kModeListOffset);
  info.total_memory = static_cast<uint16_t>(vram_.size() / kWindowBytes);
  // Without a buffer the call still reports success; with one, the caller must have room for all
  // 256 bytes.
  if (r.es_di) std::memcpy(r.es_di, &info, sizeof info);
  r.ax = kVbeOk;
}

void VbeBios::mode_info(platform::Regs& r) {
  if (r.cx != kVbeMode640x480 || !config_.has_mode_101) {
    r.ax = kVbeFailed;
    return;
  }
  VbeModeInfo info{};
  // An adapter that knows the mode but has too little memory still describes it, with bit 0 clear:
  // 0x1A instead of 0x1B.
  info.mode_attributes = static_cast<uint16_t>((can_set_640x480() ? 0x01 : 0) | 0x02 | 0x08 | 0x10);
  info.window_a_attributes = 0x07;
  info.granularity_kb = config_.granularity_kb;
  info.window_kb = kWindowBytes / 1024;
  info.window_a_segment = config_.window_segment;
  info.bytes_per_line = 640;
  info.width = 640;
  info.height = 480;
  info.char_width = 8;
  info.char_height = 16;
  info.planes = 1;
  info.bits_per_pixel = 8;
  info.banks = 1;
  info.memory_model = 4;
  // 512 KB holds one whole screen, hence 0; 1024 KB holds three, hence 2. Below one screen the
  // subtraction would wrap, so 0 is given.
  info.image_pages =
      static_cast<uint8_t>(vram_.size() >= kScreenBytes ? vram_.size() / kScreenBytes - 1 : 0);
  info.reserved_one = 1;
  if (r.es_di) std::memcpy(r.es_di, &info, sizeof info);
  r.ax = kVbeOk;
}

void VbeBios::set_mode(platform::Regs& r) {
  uint16_t mode = r.bx & ~kKeepMemory;
  bool graphics = mode == kVbeMode640x480;
  if ((mode != kVbeTextMode && !graphics) || (graphics && !can_set_640x480()) ||
      (r.bx & kLinearBuffer)) {
    r.ax = kVbeFailed;
    return;
  }
  // Placed after the refusals, so a refused call disturbs nothing and the hook still finds the old
  // picture, palette and mode.
  if (before_mode_set) before_mode_set();
  if (graphics && !(r.bx & kKeepMemory)) vram_.clear();
  // This and the palette load may call their own change hooks while mode() still gives the old
  // mode; on_mode_set runs last, with everything in place.
  sequencer_.load_mode(graphics);
  dac_.load_default_palette();
  state_.mode = mode;
  state_.window_position = 0;
  map_window();
  r.ax = kVbeOk;
  if (on_mode_set) on_mode_set(mode);
}

void VbeBios::current_mode(platform::Regs& r) {
  r.bx = state_.mode;
  r.ax = kVbeOk;
}

// BH 0 sets the position of window BL to DX, BH 1 returns it in DX. Only window A exists.
void VbeBios::window_control(platform::Regs& r) {
  uint8_t action = static_cast<uint8_t>(r.bx >> 8), window = static_cast<uint8_t>(r.bx);
  if (window != 0 || action > 1) {
    r.ax = kVbeFailed;
    return;
  }
  if (action == 1) {
    r.dx = state_.window_position;
    r.ax = kVbeOk;
    return;
  }
  // A window reaching past the end of video memory is refused (the position stays).
  if (!window_fits(r.dx)) {
    r.ax = kVbeFailed;
    return;
  }
  state_.window_position = r.dx;
  map_window();
  r.ax = kVbeOk;
  if (on_window_move) on_window_move();
}

bool VbeBios::can_set_640x480() const {
  return config_.has_mode_101 && vram_.size() >= kScreenBytes;
}

bool VbeBios::window_fits(uint32_t position) const {
  // The whole window must lie in video memory. With 512 KB and 64 KB units, position 7 ends at
  // exactly 524288 and fits, while 8 is refused; with 4 KB units the highest position is 112.
  return position * config_.granularity_kb * 1024ull + kWindowBytes <= vram_.size();
}

void VbeBios::map_window() {
  size_t offset = size_t{state_.window_position} * config_.granularity_kb * 1024;
  memory_.map_window(uint32_t{config_.window_segment} << 4, kWindowBytes, vram_, offset);
}

void VbeBios::write_rom_tables() {
  std::memcpy(memory_.at(platform::FarPtr{kRomSegment, kOemStringOffset}), kOemString,
              sizeof kOemString);
  uint16_t offset = kModeListOffset;
  if (config_.has_mode_101) {
    // The list reads 0x0101, 0xFFFF with the mode, and 0xFFFF alone without it.
    memory_.poke16(platform::FarPtr{kRomSegment, offset}, kVbeMode640x480);
    offset = static_cast<uint16_t>(offset + 2);
  }
  memory_.poke16(platform::FarPtr{kRomSegment, offset}, 0xFFFF);
}

}  // namespace sim
