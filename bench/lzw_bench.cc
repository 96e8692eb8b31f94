// Compression and expansion throughput of the station's LZW coder on 50 synthetic 512 x 512
// 14-bit sky frames, side by side with `compress` / `uncompress` of the ncompress package on
// the same frames (one process over all 50, so start-up does not count). Times are CPU time
// (user + system, the children's for ncompress), best of five rounds that take turns, so a
// busy machine disturbs both sides alike. Every stream is checked against the plain
// reference coder and expanded back before any figure is shown.
//
// Then the same as users run it, whole processes side by side: `qxfile compress` and
// `qxfile expand` against ncompress on the 26 MB of frames as one file, and on a night's
// directory of 600 2 x 2 image files (qxfile on all cores, ncompress as it is: one
// process for all the files). Wall, user and system time, their sum (the CPU time, which
// a busy machine disturbs less than the wall time) and minor page faults, best of seven
// rounds that take turns; every output is checked. The cores are those the benchmark may
// use (`taskset -c 0-7 build/lzw_bench` pins it and qxfile to eight), and the load average
// at the start is shown beside them.
#include <sched.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <climits>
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
constexpr int kProcessRounds = 7;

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

// What a finished process cost: the best of each figure over the rounds.
struct ProcessCost {
  double wall = 1e30, user = 1e30, sys = 1e30, cpu = 1e30;
  long minor_faults = LONG_MAX;
  bool failed = false;
};

// Runs a shell command line as a process of its own and keeps its costs.
void run_timed(const std::string& command, ProcessCost& best) {
  auto start = std::chrono::steady_clock::now();
  pid_t pid = fork();
  if (pid == 0) {
    execl("/bin/sh", "sh", "-c", command.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  int status = 0;
  rusage usage{};
  wait4(pid, &status, 0, &usage);
  double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  best.failed |= !WIFEXITED(status) || WEXITSTATUS(status) != 0;
  best.wall = std::min(best.wall, wall);
  best.user = std::min(best.user, seconds(usage.ru_utime));
  best.sys = std::min(best.sys, seconds(usage.ru_stime));
  best.cpu = std::min(best.cpu, seconds(usage.ru_utime) + seconds(usage.ru_stime));
  best.minor_faults = std::min(best.minor_faults, usage.ru_minflt);
}

void print_cost(const char* what, const ProcessCost& c, size_t bytes) {
  std::printf("  %-30s %7.3f s %7.3f s %7.3f s %7.3f s %9ld %8.1f MB/s%s\n", what, c.wall, c.user,
              c.sys, c.cpu, c.minor_faults, mb_per_s(bytes, c.wall), c.failed ? "  FAILED" : "");
}

// A 2 x 2 image file of a frame: zero header, each pixel the sum of a 2 x 2 block.
Bytes binned_file(const Bytes& frame) {
  Bytes file(512, 0);
  auto word = [&](int y, int x) {
    return frame[2 * (y * 512 + x)] | frame[2 * (y * 512 + x) + 1] << 8;
  };
  for (int y = 0; y < 256; ++y)
    for (int x = 0; x < 256; ++x) {
      int sum = word(2 * y, 2 * x) + word(2 * y, 2 * x + 1) + word(2 * y + 1, 2 * x) +
                word(2 * y + 1, 2 * x + 1);
      file.push_back(static_cast<uint8_t>(sum));
      file.push_back(static_cast<uint8_t>(sum >> 8));
    }
  return file;
}

void write_all(const std::string& path, const Bytes& bytes) {
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()),
             static_cast<std::streamsize>(bytes.size()));
}

// The in-process speeds, MB/s, shown beside the whole processes'.
struct InProcess {
  double compress, expand, ncompress, uncompress;
};

// The cores this process may use (those qxfile works on), and the load average.
std::string cores_and_load() {
  cpu_set_t set;
  int cores = sched_getaffinity(0, sizeof set, &set) == 0 ? CPU_COUNT(&set) : 0;
  double load[3] = {0, 0, 0};
  getloadavg(load, 3);
  char text[96];
  std::snprintf(text, sizeof text, "%d of %ld cores, load %.1f %.1f %.1f", cores,
                sysconf(_SC_NPROCESSORS_ONLN), load[0], load[1], load[2]);
  return text;
}

// The whole-process comparisons; false when an output is wrong.
bool whole_processes(const std::string& qxfile, const std::filesystem::path& dir,
                     const std::string& raw, size_t raw_bytes, const std::string& uncompress,
                     const InProcess& in_process) {
  namespace fs = std::filesystem;
  const std::string load = cores_and_load();
  // qxfile's lines about each file go where ncompress's silence goes.
  std::string q =
      qxfile + " compress --force " + raw + " -o " + (dir / "q.lzw").string() + " >/dev/null";
  std::string n = "exec compress -c < " + raw + " > " + (dir / "n.Z").string();
  std::string qx = qxfile + " expand --force " + (dir / "q.lzw").string() + " -o " +
                   (dir / "q.back").string() + " >/dev/null";
  std::string nx =
      "exec " + uncompress + " -c < " + (dir / "n.Z").string() + " > " + (dir / "n.back").string();
  // A night: 600 2 x 2 files, 20 skies over and over.
  fs::path night = dir / "night";
  fs::create_directories(night);
  std::vector<Bytes> skies;
  for (int i = 0; i < 20; ++i) skies.push_back(binned_file(qx_test::synthetic_sky_frame(2000 + i)));
  for (int i = 0; i < 600; ++i) {
    char name[16];
    std::snprintf(name, sizeof name, "A1502030.%03d", i);
    write_all((night / name).string(), skies[i % 20]);
  }
  const size_t night_bytes = 600 * size_t{131584};
  std::string nq = qxfile + " compress --force " + night.string() + "/A* -o " +
                   (dir / "qn").string() + " >/dev/null";
  std::string nqx = qxfile + " expand --force " + (dir / "qn").string() + "/N* -o " +
                    (dir / "qb").string() + " >/dev/null";
  std::string copy = "rm -rf " + (dir / "nn").string() + " && cp -r " + night.string() + " " +
                     (dir / "nn").string();
  std::string nn = "exec compress -f " + (dir / "nn").string() + "/A*";
  std::string nnx = "exec " + uncompress + " -f " + (dir / "nn").string() + "/*.Z";

  // Every output is new, as a user's usually is: replacing a file costs the file system
  // more (ext4 writes a file renamed over another, or truncated and rewritten, at once).
  auto fresh = [&](const char* output) { fs::remove_all(dir / output); };
  ProcessCost qc, nc, qe, ne, nqc, nnc, nqe, nne;
  for (int round = 0; round < kProcessRounds; ++round) {
    fresh("q.lzw"), run_timed(q, qc), fresh("n.Z"), run_timed(n, nc);
    fresh("q.back"), run_timed(qx, qe), fresh("n.back"), run_timed(nx, ne);
    fresh("qn"), run_timed(nq, nqc), fresh("qb"), run_timed(nqx, nqe);
    run(copy);
    run_timed(nn, nnc), run_timed(nnx, nne);
  }
  bool ok = read_all((dir / "q.back").string()).size() == raw_bytes &&
            read_all((dir / "q.back").string()) == read_all(raw) &&
            read_all((dir / "n.back").string()) == read_all(raw) &&
            run("diff -r " + night.string() + " " + (dir / "qb").string()) &&
            run("diff -r " + night.string() + " " + (dir / "nn").string());
  std::printf("\nwhole processes, best of %d rounds (%s at the start)\n", kProcessRounds,
              load.c_str());
  std::printf("%-32s %9s %9s %9s %9s %9s\n", "", "wall", "user", "system", "CPU", "minflt");
  std::printf("one file of %zu bytes\n", raw_bytes);
  print_cost("qxfile compress", qc, raw_bytes);
  print_cost("ncompress compress", nc, raw_bytes);
  print_cost("qxfile expand", qe, raw_bytes);
  print_cost("ncompress uncompress", ne, raw_bytes);
  std::printf("a night of 600 2 x 2 files, %zu bytes\n", night_bytes);
  print_cost("qxfile compress (all cores)", nqc, night_bytes);
  print_cost("ncompress compress -f", nnc, night_bytes);
  print_cost("qxfile expand (all cores)", nqe, night_bytes);
  print_cost("ncompress uncompress -f", nne, night_bytes);
  std::printf(
      "qxfile / ncompress, wall: one file compress %.2fx, expand %.2fx; night compress %.2fx, "
      "expand %.2fx%s\n",
      nc.wall / qc.wall, ne.wall / qe.wall, nnc.wall / nqc.wall, nne.wall / nqe.wall,
      ok ? "" : "  (an output is WRONG)");
  std::printf(
      "qxfile / ncompress, CPU:  one file compress %.2fx, expand %.2fx; night compress %.2fx, "
      "expand %.2fx\n",
      nc.cpu / qc.cpu, ne.cpu / qe.cpu, nnc.cpu / nqc.cpu, nne.cpu / nqe.cpu);
  std::printf(
      "one file, MB/s in the process (CPU) / as a whole process (wall):\n"
      "  qx lzw   compress %6.1f / %6.1f   expand %6.1f / %6.1f\n"
      "  ncompress compress %6.1f / %6.1f   expand %6.1f / %6.1f\n",
      in_process.compress, mb_per_s(raw_bytes, qc.wall), in_process.expand,
      mb_per_s(raw_bytes, qe.wall), in_process.ncompress, mb_per_s(raw_bytes, nc.wall),
      in_process.uncompress, mb_per_s(raw_bytes, ne.wall));
  return ok;
}

}  // namespace

int main(int argc, char** argv) {
  // The qxfile program beside this benchmark, or the one named.
  std::string qxfile =
      argc > 1 ? argv[1] : (std::filesystem::path(argv[0]).parent_path() / "qxfile").string();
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

  std::printf("ncompress   compress %7.1f MB/s   expand %7.1f MB/s   %5.1f%% of input%s\n",
              mb_per_s(all.size(), theirs_compress), mb_per_s(all.size(), theirs_expand),
              100.0 * theirs_size / all.size(), theirs_ok ? "" : " (round trip FAILED)");
  std::printf("qx / ncompress speed: compress %.2fx, expand %.2fx\n",
              theirs_compress / ours_compress, theirs_expand / ours_expand);
  InProcess in_process{mb_per_s(all.size(), ours_compress), mb_per_s(all.size(), ours_expand),
                       mb_per_s(all.size(), theirs_compress), mb_per_s(all.size(), theirs_expand)};
  bool ok = whole_processes(qxfile, dir, raw, all.size(), uncompress, in_process);
  std::filesystem::remove_all(dir);
  return ok ? 0 : 1;
}
