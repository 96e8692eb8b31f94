// Speed of the simulated sky (a new scene's first frame, then a frame per band), and pictures of
// it: with QX_SKY_PNG_DIR set, frames of one night at several times in each band are written
// there as 8-bit PNGs: the counts a typical exposure would give (clipped at 14 bits), stretched
// by their square root from zero to white at the brightest tenth of a percent.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/clock.h"
#include "platform/png_file.h"
#include "sim/ccd_physics.h"
#include "sim/sky/sky_scene.h"

namespace {

struct Shot {
  int day, hour, minute;  // February 2027
};
constexpr Shot kShots[] = {{14, 18, 30}, {14, 20, 0}, {14, 22, 0}, {14, 23, 30},
                           {15, 0, 15},  {15, 1, 0},  {15, 3, 0}};

struct BandView {
  sim::FilterBand band;
  double exposure_s;  // a typical exposure in that band
};
constexpr BandView kViews[] = {{sim::FilterBand::kClear, 2.0},
                               {sim::FilterBand::kGreen, 10.0},
                               {sim::FilterBand::kRed, 20.0},
                               {sim::FilterBand::kBlue, 20.0}};
constexpr double kWhiteShare = 0.999;  // pixels below white

platform::MicroTime at(const Shot& s) {
  return platform::from_civil(2027, 2, s.day, s.hour, s.minute, 0);
}

void write_pictures(const std::string& dir) {
  sim::SkyScene scene{sim::SkyOptions{}};
  std::vector<float> rate(sim::kCcdPixels);
  std::vector<unsigned char> gray(sim::kCcdPixels);
  for (const Shot& shot : kShots) {
    for (const BandView& view : kViews) {
      scene.render(at(shot), view.band, 0, rate.data());
      std::vector<double> adu(sim::kCcdPixels);
      for (int i = 0; i < sim::kCcdPixels; ++i)
        adu[i] = std::min(rate[i] * view.exposure_s / sim::kElectronsPerAdu, sim::kAdcMax);
      std::vector<double> sorted = adu;
      auto white_at = sorted.begin() + static_cast<long>(kWhiteShare * (sorted.size() - 1));
      std::nth_element(sorted.begin(), white_at, sorted.end());
      double white = std::max(*white_at, 1.0);
      for (int i = 0; i < sim::kCcdPixels; ++i)
        gray[i] = static_cast<unsigned char>(
            std::lround(255.0 * std::sqrt(std::min(adu[i] / white, 1.0))));
      char name[64];
      std::snprintf(name, sizeof name, "/sky_%02d%02d_%s.png", shot.hour, shot.minute,
                    sim::filter_band_name(view.band));
      std::string error;
      if (!platform::write_png_file(
              dir + name,
              {sim::kCcdColumns, sim::kCcdLines, platform::PngKind::kGrey, gray, {}, false}, error))
        std::fprintf(stderr, "cannot write %s%s: %s\n", dir.c_str(), name, error.c_str());
    }
  }
}

void BM_BuildScene(benchmark::State& state) {
  std::vector<float> rate(sim::kCcdPixels);
  for (auto _ : state) {
    sim::SkyScene scene{sim::SkyOptions{}};
    scene.render(at(kShots[3]), sim::FilterBand::kGreen, 0, rate.data());
    benchmark::DoNotOptimize(rate.data());
  }
}
BENCHMARK(BM_BuildScene)->Unit(benchmark::kMillisecond);

void BM_RenderFrame(benchmark::State& state) {
  sim::SkyScene scene{sim::SkyOptions{}};
  std::vector<float> rate(sim::kCcdPixels);
  auto band = static_cast<sim::FilterBand>(state.range(0));
  scene.render(at(kShots[3]), band, 0, rate.data());
  platform::MicroTime t = at(kShots[3]);
  for (auto _ : state) {
    scene.render(t, band, 0, rate.data());
    t += 10 * platform::kMicrosPerSecond;
    benchmark::DoNotOptimize(rate.data());
  }
  state.SetLabel(sim::filter_band_name(band));
}
BENCHMARK(BM_RenderFrame)->DenseRange(0, sim::kFilterBandCount - 1)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  if (const char* dir = std::getenv("QX_SKY_PNG_DIR")) write_pictures(dir);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
