// Costs of the graphics primitives (a screen clear, a 256 x 256 image, a line of text)
// and of one comparison of the screen picture, which the monitor makes twice a second
// while graphics mode is shown (its share of an idle station's time).
#include <benchmark/benchmark.h>

#include <vector>

#include "display/draw.h"
#include "display/text.h"
#include "display/vesa.h"
#include "platform/settings.h"
#include "sim/display_adapter.h"
#include "sim/screen_picture.h"
#include "sim/station_machine.h"

namespace {

sim::StationMachine& enter_graphics() {
  platform::Settings settings;
  settings.load_text("clock.virtual = 1\nscreen.window = 0\n", "bench");
  sim::StationMachine& machine = sim::build_station_machine(settings).machine;
  display::graphics_init();
  return machine;
}

void BM_ClearScreen(benchmark::State& state) {
  enter_graphics();
  for (auto _ : state) display::clear_screen();
}
BENCHMARK(BM_ClearScreen);

void BM_BlitImage256(benchmark::State& state) {
  enter_graphics();
  std::vector<uint8_t> image(256 * 256, 33);
  for (auto _ : state) display::blit_rows(384, 0, 256, 256, image.data());
}
BENCHMARK(BM_BlitImage256);

void BM_DrawText40(benchmark::State& state) {
  enter_graphics();
  for (auto _ : state) display::draw_text(0, 467, "21:30:07.12   1234/5678 MB available  ", 140);
}
BENCHMARK(BM_DrawText40);

void BM_PictureCompare(benchmark::State& state) {
  sim::DisplayAdapter& a = *enter_graphics().display;
  sim::ScreenPicture shown = sim::capture_picture(a.bios, a.dac, a.sequencer);
  for (auto _ : state) {
    bool same = sim::still_shown(shown, a.bios, a.dac, a.sequencer);
    benchmark::DoNotOptimize(same);
  }
}
BENCHMARK(BM_PictureCompare);

}  // namespace

BENCHMARK_MAIN();
