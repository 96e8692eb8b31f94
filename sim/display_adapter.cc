// Display adapter: the connections between its chips, and its settings.
#include "sim/display_adapter.h"

#include <string>
#include <vector>

namespace sim {

// The chips go to `bios` and `monitor` by reference, so `dac` and `sequencer` must stay declared
// before them. The callbacks capture `this`: the adapter must keep its address once built, as a
// copy's callbacks would still reach the first one's monitor.
DisplayAdapter::DisplayAdapter(platform::Machine& m, const VbeConfig& config, bool window_allowed)
    : bios(config, m.memory, dac, sequencer), monitor(m, bios, dac, sequencer, window_allowed) {
  dac.on_change = [this] { monitor.picture_touched(); };
  sequencer.on_change = [this] { monitor.picture_touched(); };
  bios.on_window_move = [this] { monitor.picture_touched(); };
  bios.before_mode_set = [this] { monitor.flush(); };
  bios.on_mode_set = [this](uint16_t mode) { monitor.mode_set(mode); };
}

// The callbacks are not set again here, so each chip's own reset has to leave them in place.
void DisplayAdapter::power_on_reset() {
  monitor.power_on_reset();
  dac.power_on_reset();
  sequencer.power_on_reset();
  bios.power_on_reset();
}

VbeConfig read_vbe_config(platform::Settings& settings) {
  VbeConfig c;
  c.present = settings.get_int("vbe.present", 1, 0, 1) == 1;
  c.has_mode_101 = settings.get_int("vbe.mode_101", 1, 0, 1) == 1;
  static const std::vector<std::string> kGranularities = {"4", "8", "16", "32", "64"};
  // The choice is an index into the list: "16" is index 2 and 4 << 2 = 16; the default index 4
  // gives 64.
  c.granularity_kb =
      static_cast<uint16_t>(4 << settings.get_choice("vbe.granularity", 4, kGranularities));
  c.window_segment =
      static_cast<uint16_t>(settings.get_int("vbe.window_segment", 0xA000, 0xA000, 0xB000));
  // Segments count 16-byte units, so 0x100 of them make 4 KB: 0xA080 leaves 0x80 and is refused.
  if (c.window_segment % 0x100) {
    settings.reject("vbe.window_segment", "the window must start on a 4 KB boundary");
    c.window_segment = 0xA000;
  }
  c.memory_kb = static_cast<uint32_t>(settings.get_int("vbe.memory_kb", 512, 64, 4096));
  // The range alone lets 100 through; 100 % 64 = 36 refuses it.
  if (c.memory_kb % 64) {
    settings.reject("vbe.memory_kb", "video memory comes in 64 KB blocks");
    c.memory_kb = 512;
  }
  return c;
}

bool read_window_allowed(platform::Settings& settings) {
  return settings.get_int("screen.window", 1, 0, 1) == 1;
}

}  // namespace sim
