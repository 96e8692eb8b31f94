// Camera hardware wiring.
#include "sim/camera_wiring.h"

#include <cstdint>
#include <string>

#include "sim/sky/sky_config.h"
#include "sim/sky/test_scene.h"

namespace sim {

namespace {

// Builds the EMS manager and up to two controller boards inside the machine, which owns them, and
// connects each board to its scene and its I/O ports. g_ems and g_at200 are bare pointers for the
// lookups and do not keep the objects alive. Each run of wire_camera_hardware sets them anew, so
// the lookups answer for the machine wired last.
constexpr uint16_t kAt200Base[2] = {0x220, 0x230};
constexpr int64_t kParagraphsPerWindow = 0x100;  // the page frame sits on 4 KB boundaries
constexpr int64_t kLastFrameSegment = 0xF000;    // its 64 KB end below 1 MB

EmsManager* g_ems = nullptr;
At200Board* g_at200[2] = {};

using Scene = void (*)(platform::MicroTime t, int camera, float* rate);
constexpr Scene kScenes[] = {render_camera_sky, test_scene};  // sky.scene = sky, test

EmsConfig read_ems_config(platform::Settings& settings) {
  EmsConfig c;
  c.present = settings.get_int("ems.present", 1, 0, 1) == 1;
  c.version = static_cast<uint8_t>(settings.get_int("ems.version", c.version, 0, 0xFF));
  c.frame_segment =
      static_cast<uint16_t>(settings.get_int("ems.frame", c.frame_segment, 0, kLastFrameSegment));
  // In range is not enough: 0xD010 leaves a remainder of 0x10 and falls back to the default
  // segment.
  if (c.frame_segment % kParagraphsPerWindow != 0) {
    settings.reject("ems.frame", "the segment must be a multiple of 0x100");
    c.frame_segment = EmsConfig{}.frame_segment;
  }
  c.pages = static_cast<int>(settings.get_int("ems.pages", c.pages, 0, 2048));
  c.map_time = settings.get_int("ems.map_us", c.map_time, 0, platform::kMicrosPerSecond);
  c.fail_map = static_cast<uint64_t>(settings.get_int("ems.fail_map", 0, 0, INT64_MAX));
  return c;
}

}  // namespace

void wire_camera_hardware(platform::Machine& machine, platform::Settings& settings) {
  // Cleared first, so that a machine without EMS does not leave the previous machine's manager in
  // the lookup.
  g_ems = nullptr;
  EmsConfig ems = read_ems_config(settings);
  if (ems.present) {
    g_ems = &machine.own<EmsManager>(machine, ems);
    g_ems->install();
  }
  // The chosen word's index selects the entry of kScenes, so both lists must keep the same order.
  // Both boards get the same function and are told apart by its camera argument.
  const Scene scene = kScenes[settings.get_choice("sky.scene", 0, {"sky", "test"})];
  for (int n = 0; n < 2; ++n) {
    const std::string key = "at200." + std::to_string(n) + ".";
    g_at200[n] = nullptr;
    bool present = settings.get_int(key + "present", 1, 0, 1) == 1;
    constexpr DspFault kFaults[] = {DspFault::kNone, DspFault::kHang, DspFault::kWild};
    DspFaults faults;
    faults.program = kFaults[settings.get_choice(key + "dsp", 0, {"ok", "hang", "wild"})];
    faults.readout_stops_after =
        static_cast<uint32_t>(settings.get_int(key + "readout_stops", 0, 0, 1 << 20));
    // Tested only after all keys of this board have been read, so the settings still check the
    // values given for an empty slot. Its pointer stays null and nothing answers at its base.
    if (!present) continue;
    g_at200[n] = &machine.own<At200Board>(machine, n, faults);
    g_at200[n]->ccd().set_light_source(scene);
    machine.bus.attach(kAt200Base[n], At200Board::kPorts, g_at200[n]);
  }
}

EmsManager* installed_ems() { return g_ems; }

// The mask keeps the index within the two entries: 0 and 1 stand for themselves, 2 gives board 0
// again.
At200Board* installed_at200(int camera) { return g_at200[camera & 1]; }

}  // namespace sim
