// A whole simulated night, 18:00 to 08:00, through the real qx on the virtual clock:
// both cameras take an image a minute through the five filters in turn, camera 1's are
// compressed, the view is drawn every five minutes and the temperature log runs at 15
// and 120 s (the night of tests/night_e2e_test, for 14 hours). Reports the wall and CPU
// time, the files made and the program's memory and open files over the night.
// Usage: night_bench [build/qx [source directory [keep directory]]], from the source
// directory; with a keep directory the night's tree (LOG, IMAGES, ...) is left there for
// bench/night_compare.py instead of removed.
#include <pty.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

constexpr int kFiveMinuteBlocks = 14 * 12;

struct Figures {
  long rss_kb = 0;
  int open_files = 0;
};

Figures figures_of(pid_t pid) {
  Figures f;
  const std::string dir = "/proc/" + std::to_string(pid);
  std::ifstream status(dir + "/status");
  for (std::string line; std::getline(status, line);)
    if (line.rfind("VmRSS:", 0) == 0) f.rss_kb = std::stol(line.substr(6));
  std::error_code error;
  for (auto it = fs::directory_iterator(dir + "/fd", error);
       !error && it != fs::directory_iterator(); it.increment(error))
    ++f.open_files;
  return f;
}

void write(const fs::path& path, const std::string& text) { std::ofstream(path) << text; }

std::string night_scripts(const fs::path& scripts) {
  std::string five;
  for (int f = 0; f < 5; ++f)
    five += "sel 0 sfw " + std::to_string(f) + " expose 10 sel 1 sfw " + std::to_string(f) +
            " expose 10 sel 0 rd wthd sel 1 rd wthd sleep 48\n";
  write(scripts / "five", five);
  write(scripts / "night",
        "sel 1 compress 1 sel 1 type 1 scale 1000\nsel 0 type 1 scale 1000\n"
        "do " +
            std::to_string(kFiveMinuteBlocks) + " { xeq five view }\nstop\n");
  return "night";
}

}  // namespace

int main(int argc, char** argv) {
  const fs::path program = fs::absolute(argc > 1 ? argv[1] : "build/qx");
  const fs::path source = argc > 2 ? argv[2] : ".";
  const fs::path site = fs::temp_directory_path() / ("qx-night-" + std::to_string(getpid()));
  for (const char* dir : {"LOG", "IMAGES", "FILES", "SCRIPTS"}) fs::create_directories(site / dir);
  fs::copy_file(source / "tools/demo/files/night.dat", site / "FILES/QX_START.DAT");
  // A fixed free space, so that two nights on one seed make the same files byte for byte;
  // on the virtual clock no commit waits for the disk.
  write(site / "sim.txt",
        "clock.virtual = 1\nclock.start = 2026-03-15 18:00:00\ndisk.mb = 40000/80000\n"
        "disk.flush = 0\n");
  const std::string script = night_scripts(site / "SCRIPTS");

  const auto start = std::chrono::steady_clock::now();
  int fd;
  pid_t pid = forkpty(&fd, nullptr, nullptr, nullptr);
  if (pid == 0) {
    setenv("QX_LOG", (site / "LOG").c_str(), 1);
    setenv("QX_IMAGE", (site / "IMAGES").c_str(), 1);
    setenv("QX_FILES", (site / "FILES").c_str(), 1);
    setenv("QX_SCRIPT", (site / "SCRIPTS").c_str(), 1);
    setenv("QX_SIM", (site / "sim.txt").c_str(), 1);
    execl(program.c_str(), program.c_str(), "-X", script.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  // A sample may catch an image file open: the fewest open files of the first and of the
  // last ten samples are the night's figures.
  std::vector<Figures> samples;
  auto next_sample = start + std::chrono::seconds(5);  // past the first images
  char buf[4096];
  int status = 0;
  rusage usage{};
  while (wait4(pid, &status, WNOHANG, &usage) != pid) {
    fd_set set;
    FD_ZERO(&set);
    FD_SET(fd, &set);
    timeval tv{0, 100000};
    // Drain the terminal so that the program never waits on its output.
    if (select(fd + 1, &set, nullptr, nullptr, &tv) > 0 && read(fd, buf, sizeof buf) < 0)
      usleep(10'000);  // the terminal is closing: the program is ending
    if (std::chrono::steady_clock::now() < next_sample) continue;
    next_sample += std::chrono::milliseconds(500);
    Figures now = figures_of(pid);
    if (now.rss_kb != 0) samples.push_back(now);
  }
  if (samples.size() < 20) return 1;
  auto fewest_files = [](auto from, auto to) {
    return std::min_element(
               from, to,
               [](const Figures& a, const Figures& b) { return a.open_files < b.open_files; })
        ->open_files;
  };
  const long most_rss = std::max_element(samples.begin(), samples.end(), [](auto& a, auto& b) {
                          return a.rss_kb < b.rss_kb;
                        })->rss_kb;
  const double wall =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  const double cpu = usage.ru_utime.tv_sec + usage.ru_utime.tv_usec / 1e6 + usage.ru_stime.tv_sec +
                     usage.ru_stime.tv_usec / 1e6;

  long images[2] = {}, status_lines = 0;
  for (const auto& entry : fs::recursive_directory_iterator(site / "IMAGES"))
    if (entry.is_regular_file()) ++images[entry.path().filename().string()[3] - '0'];
  std::ifstream log(site / "LOG/QX_CMND.LOG");
  for (std::string line; std::getline(log, line);)
    if (line.find("MB available") != std::string::npos) ++status_lines;
  std::printf("night 18:00-08:00: exit %d, %.1f s wall, %.1f s CPU\n", WEXITSTATUS(status), wall,
              cpu);
  std::printf(
      "images: camera 0 %ld raw, camera 1 %ld compressed; %ld status lines, %jd "
      "temperature records\n",
      images[0], images[1], status_lines,
      static_cast<intmax_t>(fs::file_size(site / "LOG/QX_TEMP.LOG") / 228));
  std::printf("memory (VmRSS): %ld kB after the first images, %ld kB at the end, %ld kB at most\n",
              samples.front().rss_kb, samples.back().rss_kb, most_rss);
  std::printf("open files: %d after the first images, %d at the end\n",
              fewest_files(samples.begin(), samples.begin() + 10),
              fewest_files(samples.end() - 10, samples.end()));
  if (argc > 3) {
    fs::remove_all(argv[3]);
    fs::copy(site, argv[3], fs::copy_options::recursive);
  }
  fs::remove_all(site);
  return 0;
}
