// The display adapter's video BIOS as the station uses it: the VESA BIOS Extension
// (int 10h, AX = 4F00h..4F05h) with the packed-pixel mode 0x101 (640 x 480, 256 colours)
// and text mode 3, and the adapter's video memory, shown in conventional memory through
// the 64 KB window A at the window position the station selects. The text screen itself
// is not modelled: on the simulated station it is the host's terminal.
#pragma once

#include <cstdint>
#include <functional>

#include "platform/memory.h"
#include "platform/services.h"
#include "sim/vga_dac.h"
#include "sim/vga_sequencer.h"

namespace sim {

constexpr uint16_t kVbeTextMode = 0x0003;
constexpr uint16_t kVbeMode640x480 = 0x0101;

// What kind of adapter it is (QX_SIM keys vbe.*).
struct VbeConfig {
  bool present = true;           // false: a plain VGA, every VBE call fails
  bool has_mode_101 = true;      // false: mode 0x101 unknown to the adapter
  uint16_t granularity_kb = 64;  // window positions in these units (4 to 64 KB)
  uint16_t window_segment = 0xA000;
  uint32_t memory_kb = 512;  // video memory; mode 0x101 needs 300 KB of it
};

class VbeBios {
 public:
  VbeBios(const VbeConfig& config, platform::ConventionalMemory& memory, VgaDac& dac,
          VgaSequencer& sequencer);
  ~VbeBios();
  VbeBios(const VbeBios&) = delete;
  VbeBios& operator=(const VbeBios&) = delete;

  // Power-on: text mode, video memory zeroed, window at position 0, ROM tables in place.
  void power_on_reset();
  // The int 10h entry.
  void call(platform::Regs& r);

  uint16_t mode() const { return state_.mode; }
  uint16_t window_position() const { return state_.window_position; }
  const VbeConfig& config() const { return config_; }
  uint8_t* video_memory() { return vram_.data(); }
  const uint8_t* video_memory() const { return vram_.data(); }
  size_t video_memory_bytes() const { return vram_.size(); }

  // Called at a mode set before anything changes (the picture so far is complete), after
  // it with the new mode, and whenever the window moves.
  std::function<void()> before_mode_set;
  std::function<void(uint16_t mode)> on_mode_set;
  std::function<void()> on_window_move;

 private:
  void controller_info(platform::Regs& r);
  void mode_info(platform::Regs& r);
  void set_mode(platform::Regs& r);
  void current_mode(platform::Regs& r);
  void window_control(platform::Regs& r);
  bool can_set_640x480() const;
  bool window_fits(uint32_t position) const;
  void map_window();
  void write_rom_tables();

  VbeConfig config_;
  platform::ConventionalMemory& memory_;
  VgaDac& dac_;
  VgaSequencer& sequencer_;
  platform::SharedMemory vram_;

  struct State {
    uint16_t mode;             // current video mode (3 or 0x101)
    uint16_t window_position;  // window A position, in granularity units
  } state_{};
};

}  // namespace sim
