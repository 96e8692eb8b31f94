// Camera hardware settings.
#include "sim/camera_settings.h"

#include <cstdint>
#include <string>

#include "sim/sky/sky_config.h"
#include "sim/sky/test_scene.h"

namespace sim {

namespace {

// Turns the QX_SIM settings into a plain CameraSettings value without building any hardware or
// keeping state between calls. read_camera_settings gathers the EMS keys, the scene choice and the
// keys of boards 0 and 1; camera_scene then uses that value to pick what a CCD looks at.
constexpr int64_t kParagraphsPerWindow = 0x100;  // the page frame sits on 4 KB boundaries
constexpr int64_t kLastFrameSegment = 0xF000;    // its 64 KB end below 1 MB

EmsConfig read_ems_config(platform::Settings& settings) {
  EmsConfig c;
  c.present = settings.get_int("ems.present", 1, 0, 1) == 1;
  c.version = static_cast<uint8_t>(settings.get_int("ems.version", c.version, 0, 0xFF));
  c.frame_segment =
      static_cast<uint16_t>(settings.get_int("ems.frame", c.frame_segment, 0, kLastFrameSegment));
  // The range check alone would let 0xE080 through: 0xE080 % 0x100 is 0x80, so it is recorded as
  // bad. The default comes from a fresh EmsConfig because c already holds the bad value.
  if (c.frame_segment % kParagraphsPerWindow != 0) {
    settings.reject("ems.frame", "the segment must be a multiple of 0x100");
    c.frame_segment = EmsConfig{}.frame_segment;
  }
  c.pages = static_cast<int>(settings.get_int("ems.pages", c.pages, 0, 2048));
  c.map_time = settings.get_int("ems.map_us", c.map_time, 0, platform::kMicrosPerSecond);
  c.fail_map = static_cast<uint64_t>(settings.get_int("ems.fail_map", 0, 0, INT64_MAX));
  return c;
}

BoardSettings read_board_settings(platform::Settings& settings, int camera) {
  const std::string key = "at200." + std::to_string(camera) + ".";
  // Same order as the words given to get_choice, whose result is the index: "hang" gives 1, hence
  // kHang.
  constexpr DspFault kFaults[] = {DspFault::kNone, DspFault::kHang, DspFault::kWild};
  BoardSettings b;
  b.present = settings.get_int(key + "present", 1, 0, 1) == 1;
  b.faults.program = kFaults[settings.get_choice(key + "dsp", 0, {"ok", "hang", "wild"})];
  b.faults.readout_stops_after =
      static_cast<uint32_t>(settings.get_int(key + "readout_stops", 0, 0, 1 << 20));
  return b;
}

}  // namespace

CameraSettings read_camera_settings(platform::Settings& settings) {
  CameraSettings c;
  c.ems = read_ems_config(settings);
  c.test_scene = settings.get_choice("sky.scene", 0, {"sky", "test"}) == 1;
  for (int n = 0; n < 2; ++n) c.boards[n] = read_board_settings(settings, n);
  return c;
}

LightSource camera_scene(const CameraSettings& cameras, const CameraHead& head) {
  if (cameras.test_scene) return test_scene;
  // Holds the head by reference and reads filter_position at each call, so a wheel turned later
  // changes the next rendering; -1 is passed on while it turns.
  return [&head](platform::MicroTime t, int camera, float* rate) {
    render_camera_sky(t, camera, head.filter_position, rate);
  };
}

}  // namespace sim
