// Figures of `qxfile night` on a 10-hour night of both cameras through three filters,
// 1200 2x2 images (camera 0 through 6300 and 5577 in turn, camera 1 through 4278, its files
// compressed as the station compresses them): the wall time on all cores against one core,
// the memory peak, and the time of one movie's encoding.
//   build/night_products_bench build/qxfile [images]
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "camera/camera_records.h"
#include "image/lzw_codec.h"
#include "tests/synthetic_sky.h"

namespace {

namespace fs = std::filesystem;

// Fills a temporary directory with a synthetic night of image files, then times the given program
// on it in three child processes: the night command without -j, the same with -j 1, and the movie
// command on camera 1. run() starts and measures each child, and main prints what it returns. The
// images must all be written before the first run, as the three share them. A child that fails
// shows only in its printed status; main goes on and still returns 0.
struct Run {
  double seconds;
  long max_rss_kb;
  int status;
};

Run run(const std::vector<std::string>& args) {
  auto start = std::chrono::steady_clock::now();
  pid_t pid = fork();
  if (pid == 0) {
    std::vector<char*> argv;
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    // Only stdout is discarded, so the child's error messages still reach the terminal.
    freopen("/dev/null", "w", stdout);
    execv(argv[0], argv.data());
    // Reached only when execv fails. _exit skips the parent's copied stdio buffers, which exit
    // would flush a second time.
    _exit(127);
  }
  int status = 0;
  rusage usage{};
  // wait4 gives the usage of this one child, so an earlier run's peak does not leak into a later
  // figure.
  wait4(pid, &status, 0, &usage);
  double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  // A child killed by a signal has no exit code and is given as -1.
  return {s, usage.ru_maxrss, WIFEXITED(status) ? WEXITSTATUS(status) : -1};
}

// Image i of the night: pairs a minute from 20:00 on 2026-03-15, filed as the station
// files them (a synthetic sky, summed 2x2 as the CCD bins).
void write_night(const fs::path& root, int images) {
  const char* names[] = {"6300", "5577", "4278"};
  for (int i = 0; i < images; ++i) {
    // Images 0 and 1 share a minute, and so on. Image 5 is pair 2, camera 1, filter index 2, at
    // minute 1202, which is 20:02.
    int pair = i / 2, cam = i % 2;
    int f = cam == 1 ? 2 : pair % 2;
    int minutes = 20 * 60 + pair;
    camera::MISC misc{};
    misc.pixel_bits = 16;
    misc.exp_type = 1;
    misc.exp_scale = 1000;
    misc.cam_no = uint8_t(cam);
    misc.filter_wheel = uint8_t(f + 1);
    camera::set_text_field(misc.filter_name, names[f]);
    // Pair 240 reaches minute 1440 and so becomes 00:00 on the 16th.
    misc.exp_date = {uint8_t(15 + minutes / 1440), 3, 2026, 0, 0};
    misc.exp_time = {uint8_t(minutes / 60 % 24), uint8_t(minutes % 60), 0, 0};
    misc.tcf = {-300, -300, -300, -300, 1};
    camera::CAM_SYS sys{};
    sys.set_data_bits(14);
    camera::CAM_EXP exp{};
    exp.exposure = 30, exp.cols = exp.rows = 512, exp.sbin = exp.pbin = 2;
    std::vector<uint8_t> file(camera::kHeaderSize, 0);
    camera::set_header_misc(file.data(), misc);
    camera::set_header_sys(file.data(), sys);
    camera::set_header_exp(file.data(), exp);
    // Seeds run from 100 to 139, so the skies repeat after 40 images.
    std::vector<uint8_t> frame = qx_test::synthetic_sky_frame(uint64_t(100 + i % 40));
    for (int line = 0; line < 256; ++line)
      for (int pixel = 0; pixel < 256; ++pixel) {
        int sum = 0;
        for (int dy = 0; dy < 2; ++dy)
          for (int dx = 0; dx < 2; ++dx) {
            size_t at = 2 * (size_t(line * 2 + dy) * 512 + size_t(pixel * 2 + dx));
            sum += frame[at] | frame[at + 1] << 8;
          }
        // Four pixels can sum to 262140, so the sum is held at 65535 instead of wrapping.
        uint16_t v = uint16_t(std::min(sum, 65535));
        file.push_back(uint8_t(v)), file.push_back(uint8_t(v >> 8));
      }
    fs::path dir = root / ("AURORAL/CAM" + std::to_string(cam) + "/FILT" + std::to_string(f + 1));
    fs::create_directories(dir);
    char name[24];
    // Image 5 becomes N1513030.002: day 15, camera 1, filter 3, pair 2.
    std::snprintf(name, sizeof name, "%c%02d%d%d030.%03d", cam == 1 ? 'N' : 'A', misc.exp_date.day,
                  cam, f + 1, pair % 1000);
    std::vector<uint8_t> bytes = cam == 1 ? image::lzw_compress(file) : file;
    std::ofstream(dir / name, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: %s QXFILE [IMAGES]\n", argv[0]);
    return 2;
  }
  const std::string qxfile = fs::absolute(argv[1]).string();
  const int images = argc > 2 ? std::atoi(argv[2]) : 1200;
  fs::path root = fs::temp_directory_path() / ("qxfile-night-bench-" + std::to_string(getpid()));
  fs::create_directories(root);
  write_night(root / "images", images);
  const std::string site = "69.65,18.96,100";
  std::printf("%d images, %u cores\n", images, std::thread::hardware_concurrency());
  for (const char* jobs : {"0", "1"}) {
    std::vector<std::string> args = {qxfile};
    // "0" is never passed on; it stands for leaving -j out.
    if (std::string(jobs) != "0") args.insert(args.end(), {"-j", jobs});
    args.insert(args.end(), {"night", (root / "images").string(), "-o", (root / "out").string(),
                             "--site", site});
    Run r = run(args);
    std::printf("qxfile night %s: %.2f s wall, peak %ld kB, status %d\n",
                std::string(jobs) == "0" ? "on all cores" : "on one core", r.seconds, r.max_rss_kb,
                r.status);
  }
  Run movie = run({qxfile, "movie", (root / "images").string(), "--camera", "1", "--site", site,
                   "-o", (root / "movie.mp4").string()});
  std::printf("qxfile movie of camera 1 (%d frames): %.2f s wall, peak %ld kB, status %d\n",
              images / 2, movie.seconds, movie.max_rss_kb, movie.status);
  fs::remove_all(root);
  return 0;
}
