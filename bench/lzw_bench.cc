// Compression and expansion throughput of the station's LZW coder on 50 synthetic 512 x 512
// 14-bit sky frames, side by side with `compress` / `uncompress` of the ncompress package on
// the same frames (one process over all 50, so start-up does not count). Times are CPU time
// (user + system, the children's for ncompress), best of five rounds that take turns, so a
// busy machine disturbs both sides alike. Every stream is checked against the plain
// reference coder and expanded back before any figure is shown.
#include <sys/resource.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "image/lzw_codec.h"
#include "tests/lzw_reference.h"
#include "tests/synthetic_sky.h"

namespace {

using Bytes = std::vector<uint8_t>;
constexpr int kFrames = 50;
constexpr int kRounds = 5;

double seconds(const timeval& t) { return static_cast<double>(t.tv_sec) + t.tv_usec * 1e-6; }

// CPU seconds of this process, or of its finished children.
double cpu_seconds(int who) {
  rusage usage;
  getrusage(who, &usage);
  return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

// Keeps the least CPU time that `work` took, for this process or its children.
void time_into(double& best, int who, const std::function<void()>& work) {
  double start = cpu_seconds(who);
  work();
  best = std::min(best, cpu_seconds(who) - start);
}

Bytes read_all(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), {});
}

bool run(const std::string& command) { return std::system(command.c_str()) == 0; }

double mb_per_s(size_t bytes, double seconds) { return bytes / seconds / 1e6; }

}  // namespace

int main() {
  std::vector<Bytes> frames;
  Bytes all;
  for (int i = 0; i < kFrames; ++i) {
    frames.push_back(qx_test::synthetic_sky_frame(1000 + i));
    all.insert(all.end(), frames.back().begin(), frames.back().end());
  }

  bool have_ncompress = run("command -v compress >/dev/null");
  std::string uncompress =
      run("command -v uncompress.real >/dev/null") ? "uncompress.real" : "compress -d";
  auto dir = std::filesystem::temp_directory_path() / "qx-lzw-bench";
  std::filesystem::create_directories(dir);
  std::string raw = (dir / "frames.raw").string(), packed = (dir / "frames.Z").string();
  std::string unpacked = (dir / "frames.back").string();
  std::ofstream(raw, std::ios::binary)
      .write(reinterpret_cast<const char*>(all.data()), static_cast<std::streamsize>(all.size()));

  std::vector<Bytes> streams(kFrames);
  std::vector<image::LzwExpanded> back(kFrames);
  double ours_compress = 1e30, ours_expand = 1e30, theirs_compress = 1e30, theirs_expand = 1e30;
  for (int round = 0; round < kRounds; ++round) {
    time_into(ours_compress, RUSAGE_SELF, [&] {
      for (int i = 0; i < kFrames; ++i) streams[i] = image::lzw_compress(frames[i]);
    });
    time_into(ours_expand, RUSAGE_SELF, [&] {
      for (int i = 0; i < kFrames; ++i) back[i] = image::lzw_expand(streams[i]);
    });
    if (!have_ncompress) continue;
    time_into(theirs_compress, RUSAGE_CHILDREN,
              [&] { run("compress -c < " + raw + " > " + packed); });
    time_into(theirs_expand, RUSAGE_CHILDREN,
              [&] { run(uncompress + " -c < " + packed + " > " + unpacked); });
  }

  size_t ours_size = 0;
  for (int i = 0; i < kFrames; ++i) {
    if (streams[i] != qx_test::reference_lzw_compress(frames[i]) || !back[i].ok() ||
        back[i].bytes != frames[i]) {
      std::printf("frame %d: stream differs from the reference coder or does not expand\n", i);
      return 1;
    }
    ours_size += streams[i].size();
  }
  std::printf("%d frames of 512 x 512 14-bit pixels, %zu bytes; CPU time, best of %d\n", kFrames,
              all.size(), kRounds);
  std::printf(
      "qx lzw      compress %7.1f MB/s   expand %7.1f MB/s   %5.1f%% of input"
      " (identical to the reference coder)\n",
      mb_per_s(all.size(), ours_compress), mb_per_s(all.size(), ours_expand),
      100.0 * ours_size / all.size());
  if (!have_ncompress) {
    std::printf("ncompress is not installed: no comparison\n");
    std::filesystem::remove_all(dir);
    return 0;
  }
  size_t theirs_size = read_all(packed).size();
  bool theirs_ok = read_all(unpacked) == all;
  std::filesystem::remove_all(dir);

  std::printf("ncompress   compress %7.1f MB/s   expand %7.1f MB/s   %5.1f%% of input%s\n",
              mb_per_s(all.size(), theirs_compress), mb_per_s(all.size(), theirs_expand),
              100.0 * theirs_size / all.size(), theirs_ok ? "" : " (round trip FAILED)");
  std::printf("qx / ncompress speed: compress %.2fx, expand %.2fx\n",
              theirs_compress / ours_compress, theirs_expand / ours_expand);
  return 0;
}
