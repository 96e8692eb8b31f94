// What qxfile costs on station-sized work: rebuilding a night's keogram (the live keogram
// is rebuilt after every image from a station script) from raw and from compressed 2x2
// images, and the expand / compress commands on full-resolution 1x1 files.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>

#include "camera/camera_records.h"
#include "image/lzw_codec.h"
#include "qxfile/commands.h"
#include "qxfile/lzw_files.h"
#include "tests/synthetic_sky.h"

namespace {

namespace fs = std::filesystem;

// A station image file of a synthetic sky frame at 1x1 or 2x2 binning (2x2 sums the
// frame's blocks, as the CCD does), taken `minute` minutes after 18:00.
std::vector<uint8_t> sky_file(uint64_t seed, int bin, int minute) {
  std::vector<uint8_t> frame = qx_test::synthetic_sky_frame(seed);
  std::vector<uint8_t> file(camera::kHeaderSize, 0);
  camera::MISC misc{};
  misc.pixel_bits = 16;
  misc.exp_type = 1;
  misc.exp_scale = 1000;
  misc.filter_wheel = 2;
  int hour = 18 + minute / 60;
  misc.exp_date = {uint8_t(15 + hour / 24), 3, 2026, 0, 0};
  misc.exp_time = {uint8_t(hour % 24), uint8_t(minute % 60), 0, 0};
  camera::CAM_EXP exp{};
  exp.exposure = 30, exp.cols = exp.rows = 512;
  exp.sbin = exp.pbin = static_cast<int16_t>(bin);
  camera::set_header_misc(file.data(), misc);
  camera::set_header_exp(file.data(), exp);
  int side = 512 / bin;
  auto word = [&](int y, int x) {
    return frame[2 * (y * 512 + x)] | frame[2 * (y * 512 + x) + 1] << 8;
  };
  for (int y = 0; y < side; ++y)
    for (int x = 0; x < side; ++x) {
      int sum = 0;
      for (int dy = 0; dy < bin; ++dy)
        for (int dx = 0; dx < bin; ++dx) sum += word(y * bin + dy, x * bin + dx);
      uint16_t v = static_cast<uint16_t>(std::min(sum, 65535));
      file.push_back(static_cast<uint8_t>(v));
      file.push_back(static_cast<uint8_t>(v >> 8));
    }
  return file;
}

void write(const fs::path& path, const std::vector<uint8_t>& bytes) {
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

// A night of `images` 2x2 images, one a minute, raw or compressed as the station files them.
fs::path make_night(int images, bool compressed) {
  fs::path dir = fs::temp_directory_path() /
                 ("qxfile-bench-" + std::to_string(getpid()) + (compressed ? "-n" : "-a"));
  fs::create_directories(dir);
  for (int i = 0; i < images; ++i) {
    char name[24];
    std::snprintf(name, sizeof name, "%c1502030.%03d", compressed ? 'N' : 'A', i);
    std::vector<uint8_t> file = sky_file(100 + i % 20, 2, i);
    write(dir / name, compressed ? image::lzw_compress(file) : file);
  }
  return dir;
}

qxfile::Io quiet_io() {
  static FILE* null = std::fopen("/dev/null", "w");
  return {null, stderr, false};
}

void BM_KeogramRebuild(benchmark::State& state) {
  int images = int(state.range(0));
  bool compressed = state.range(1) != 0;
  fs::path night = make_night(images, compressed);
  qxfile::KeogramOptions options;
  options.inputs = {night.string()};
  options.output = (night / "keogram.png").string();
  for (auto _ : state)
    if (qxfile::run_keogram(options, quiet_io()) != 0) state.SkipWithError("keogram failed");
  state.counters["images/s"] =
      benchmark::Counter(double(images), benchmark::Counter::kIsIterationInvariantRate);
  fs::remove_all(night);
}
BENCHMARK(BM_KeogramRebuild)
    ->ArgsProduct({{100, 600}, {0, 1}})
    ->ArgNames({"images", "compressed"})
    ->Unit(benchmark::kMillisecond);

void BM_LzwFile(benchmark::State& state) {
  bool compress = state.range(0) != 0;
  fs::path dir = fs::temp_directory_path() / ("qxfile-bench-lzw-" + std::to_string(getpid()));
  fs::create_directories(dir);
  std::vector<uint8_t> raw = sky_file(7, 1, 0);
  write(dir / "A1502030.000", raw);
  write(dir / "N1502030.000", image::lzw_compress(raw));
  fs::path in = dir / (compress ? "A1502030.000" : "N1502030.000");
  fs::path out = dir / "out";
  auto direction = compress ? qxfile::LzwDirection::kCompress : qxfile::LzwDirection::kExpand;
  for (auto _ : state)
    if (!qxfile::lzw_file(in.string(), out.string(), direction, true).error.empty())
      state.SkipWithError("coding failed");
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(raw.size()));
  fs::remove_all(dir);
}
BENCHMARK(BM_LzwFile)->Arg(1)->Arg(0)->ArgName("compress")->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
