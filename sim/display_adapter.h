// The display adapter of the simulated station: the VGA sequencer, the palette DAC, the
// video BIOS with its VBE functions, and the monitor that shows the graphics screen to the
// user, connected so that every change of the picture reaches the monitor. Configured by
// the QX_SIM keys vbe.present, vbe.mode_101, vbe.granularity, vbe.window_segment,
// vbe.memory_kb and screen.window.
#pragma once

#include "platform/machine.h"
#include "platform/settings.h"
#include "sim/screen_monitor.h"
#include "sim/vbe_bios.h"
#include "sim/vga_dac.h"
#include "sim/vga_sequencer.h"

namespace sim {

struct DisplayAdapter {
  // The adapter's chips on machine `m` (not yet on its bus); `window_allowed` false: the
  // monitor never opens a live window.
  DisplayAdapter(platform::Machine& m, const VbeConfig& config, bool window_allowed);
  // Every chip and the monitor as at power-on, with the same configuration and wiring.
  void power_on_reset();

  VgaDac dac;
  VgaSequencer sequencer;
  VbeBios bios;
  ScreenMonitor monitor;
};

// The adapter's keys; bad values are recorded in `settings` and give way to the defaults.
VbeConfig read_vbe_config(platform::Settings& settings);
bool read_window_allowed(platform::Settings& settings);

}  // namespace sim
