// The display adapter of the simulated station: the VGA sequencer at ports 3C4h-3C5h, the
// palette DAC at 3C6h-3C9h, the video BIOS with its VBE functions behind int 10h, and the
// monitor that shows the graphics screen to the user. Configured by the QX_SIM keys
// vbe.present, vbe.mode_101, vbe.granularity, vbe.window_segment, vbe.memory_kb and
// screen.window.
#pragma once

#include "platform/machine.h"
#include "platform/settings.h"
#include "sim/screen_monitor.h"
#include "sim/vbe_bios.h"
#include "sim/vga_dac.h"
#include "sim/vga_sequencer.h"

namespace sim {

struct DisplayAdapter {
  ~DisplayAdapter();  // display_adapter() is gone with its machine
  VgaDac& dac;
  VgaSequencer& sequencer;
  VbeBios& bios;
  ScreenMonitor& monitor;
};

// Puts the adapter on machine `m` (which owns it).
void wire_display(platform::Machine& m, platform::Settings& settings);

// The adapter of the current machine (for tests and tools; station code never looks).
DisplayAdapter& display_adapter();

}  // namespace sim
