// Display adapter settings and wiring.
#include "sim/display_wiring.h"

#include <string>
#include <vector>

namespace sim {

namespace {

// Creates the display chips as objects of the machine, links them by callbacks, and then puts them
// on the bus and behind the video interrupt. DisplayAdapter only bundles references to these
// chips. g_adapter points to the adapter wired last, until that adapter's destructor clears it.
constexpr uint16_t kSequencerPorts = 0x3C4;
constexpr uint16_t kDacPorts = 0x3C6;
constexpr uint8_t kVideoInterrupt = 0x10;

DisplayAdapter* g_adapter = nullptr;

VbeConfig read_config(platform::Settings& settings) {
  VbeConfig c;
  c.present = settings.get_int("vbe.present", 1, 0, 1) == 1;
  c.has_mode_101 = settings.get_int("vbe.mode_101", 1, 0, 1) == 1;
  static const std::vector<std::string> kGranularities = {"4", "8", "16", "32", "64"};
  // Index to size by shifting: "32" is index 3, and 4 << 3 is 32.
  c.granularity_kb =
      static_cast<uint16_t>(4 << settings.get_choice("vbe.granularity", 4, kGranularities));
  c.window_segment =
      static_cast<uint16_t>(settings.get_int("vbe.window_segment", 0xA000, 0xA000, 0xB000));
  if (c.window_segment % 0x100) {
    settings.reject("vbe.window_segment", "the window must start on a 4 KB boundary");
    c.window_segment = 0xA000;
  }
  c.memory_kb = static_cast<uint32_t>(settings.get_int("vbe.memory_kb", 512, 64, 4096));
  if (c.memory_kb % 64) {
    settings.reject("vbe.memory_kb", "video memory comes in 64 KB blocks");
    c.memory_kb = 512;
  }
  return c;
}

}  // namespace

void wire_display(platform::Machine& m, platform::Settings& settings) {
  VbeConfig config = read_config(settings);
  bool window_allowed = settings.get_int("screen.window", 1, 0, 1) == 1;

  VgaDac& dac = m.own<VgaDac>();
  VgaSequencer& sequencer = m.own<VgaSequencer>();
  VbeBios& bios = m.own<VbeBios>(config, m.memory, dac, sequencer);
  ScreenMonitor& monitor = m.own<ScreenMonitor>(m, bios, dac, sequencer, window_allowed);
  // The temporary adapter is destroyed at the end of this statement, after g_adapter is set. Its
  // destructor leaves the pointer alone because g_adapter holds the address of the machine's own
  // copy.
  g_adapter = &m.own<DisplayAdapter>(DisplayAdapter{dac, sequencer, bios, monitor});

  // The captured references lead to the chips the machine owns, not to locals of this function, so
  // the callbacks remain usable after it returns.
  dac.on_change = [&monitor] { monitor.picture_touched(); };
  sequencer.on_change = [&monitor] { monitor.picture_touched(); };
  bios.on_window_move = [&monitor] { monitor.picture_touched(); };
  bios.before_mode_set = [&monitor] { monitor.flush(); };
  bios.on_mode_set = [&monitor](uint16_t mode) { monitor.mode_set(mode); };

  m.bus.attach(kSequencerPorts, VgaSequencer::kPorts, &sequencer);
  m.bus.attach(kDacPorts, VgaDac::kPorts, &dac);
  m.services.install(kVideoInterrupt, [&bios](platform::Regs& r) { bios.call(r); });
}

DisplayAdapter::~DisplayAdapter() {
  // When a new machine is wired before the old one goes, g_adapter already names the new adapter,
  // and the comparison keeps the old one from clearing it.
  if (g_adapter == this) g_adapter = nullptr;
}

// Needs a wired machine that is still alive: the pointer is null before the first wire_display and
// after its adapter is destroyed.
DisplayAdapter& display_adapter() { return *g_adapter; }

}  // namespace sim
