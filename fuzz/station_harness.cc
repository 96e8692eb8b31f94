// The station harness of the fuzz targets: scratch directory, program-start state, the
// exit hook and the budget.
#include "fuzz/station_harness.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <set>
#include <vector>

#include "afb/afb_tables.h"
#include "afb/serial.h"
#include "camera/cameras.h"
#include "fuzz/run_budget.h"
#include "interp/command_table.h"
#include "interp/interp_state.h"
#include "interp/report.h"
#include "interp/symbols.h"
#include "platform/console.h"
#include "platform/machine.h"
#include "platform/program_exit.h"
#include "platform/settings.h"
#include "sim/station_machine.h"
#include "station/directories.h"
#include "station/idle.h"
#include "station/startup.h"
#include "station/station_settings.h"

namespace qx_fuzz {

namespace {

// A run's host time: tens of thousands of statements, or minutes of machine time with the
// models' work in them. Over a corpus grown by hours of fuzzing, an eighth of the inputs ran
// into a budget of 200 ms and took more than half of the time; with 50 ms the fuzzer made
// half as many executions again in the same minutes and reached more edges.
constexpr auto kRunBudget = std::chrono::milliseconds(50);

// QX_FUZZ_BUDGET_MS replaces the budget (a replay's, on a host of any speed).
std::chrono::milliseconds run_budget() {
  static const std::chrono::milliseconds span = [] {
    const char* text = std::getenv("QX_FUZZ_BUDGET_MS");
    const long ms = text ? std::strtol(text, nullptr, 10) : 0;
    return ms > 0 ? std::chrono::milliseconds(ms) : kRunBudget;
  }();
  return span;
}
// Machine time between two looks at the budget: a second, which the models go through in
// far less host time than the budget (a run of many seconds of exchanges or waits would
// otherwise spend a fair part of its time booking the look again).
constexpr platform::MicroTime kBudgetCheck = 1'000'000;
constexpr char kKeysFile[] = "console.keys";
// The free-space figures a run sees, the same on every host; the scratch files need no
// wait for the disk (their order of writes stays).
constexpr char kFixedDisk[] = "disk.mb = 40000/80000\ndisk.flush = 0\n";

struct ProgramEnded {
  int status;
};
struct BudgetSpent {};

[[noreturn]] void end_without_leaving(int status) { throw ProgramEnded{status}; }

RunBudget& budget() {
  static RunBudget b;
  return b;
}

// An event on the machine clock ends a run whose budget is spent.
void check_budget_every(platform::Machine& m) {
  m.events.schedule(m.clock.now() + kBudgetCheck, [&m] {
    if (budget().spent()) throw BudgetSpent{};
    check_budget_every(m);
  });
}

RunEnd guarded(const std::function<void()>& code, bool with_budget) {
  if (with_budget) budget().arm(run_budget());
  RunEnd end = RunEnd::kReturned;
  try {
    code();
  } catch (const ProgramEnded&) {
    end = RunEnd::kProgramEnded;
  } catch (const BudgetSpent&) {
    end = RunEnd::kBudgetSpent;
  }
  budget().disarm();
  return end;
}

// The scratch directory, open for the *at calls that name its files.
int scratch_fd() {
  static const int fd = [] {
    const int dir = ::open(scratch_dir().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir < 0) {
      std::perror(("fuzz harness: " + scratch_dir()).c_str());
      std::abort();
    }
    return dir;
  }();
  return fd;
}

// Writes all of `content` at the start of the file open as `fd`.
bool write_all(int fd, const std::string& content) {
  for (size_t done = 0; done < content.size();) {
    const ssize_t n =
        ::pwrite(fd, content.data() + done, content.size() - done, static_cast<off_t>(done));
    if (n <= 0) return false;
    done += static_cast<size_t>(n);
  }
  return true;
}

// The scratch files the harness filled, each kept open (for reading and writing) for the
// next run's refill, with the file it is: a refill then looks at the entry only, and opens
// it again only when the entry is another file now.
struct FilledFile {
  int fd = -1;
  dev_t dev = 0;
  ino_t ino = 0;
};

std::map<std::string, FilledFile>& filled_files() {
  static std::map<std::string, FilledFile> files;
  return files;
}

// Keeps `fd` (open on `name`, for reading and writing) for the next refill, in place of
// the one kept before.
void keep_filled(const std::string& name, int fd) {
  struct stat st;
  if (fstat(fd, &st) != 0) {
    close(fd);
    return;
  }
  FilledFile& kept = filled_files()[name];
  if (kept.fd >= 0) close(kept.fd);
  kept = {fd, st.st_dev, st.st_ino};
}

// Lets go of the descriptor kept for `name`, if any.
void forget_filled(const std::string& name) {
  const auto kept = filled_files().find(name);
  if (kept == filled_files().end()) return;
  close(kept->second.fd);
  filled_files().erase(kept);
}

void write_scratch_file(const std::string& name, const std::string& content) {
  const int fd = ::openat(scratch_fd(), name.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  const bool whole = fd >= 0 && write_all(fd, content);
  if (!whole) {
    std::perror(("fuzz harness: " + scratch_dir() + name).c_str());
    std::abort();
  }
  keep_filled(name, fd);
}

// Whether the file open as `fd`, of `size` bytes, holds exactly `content`.
bool holds(int fd, off_t size, const std::string& content) {
  if (size != static_cast<off_t>(content.size())) return false;
  std::string bytes(content.size(), '\0');
  size_t got = 0;
  while (got < bytes.size()) {
    const ssize_t n = ::pread(fd, bytes.data() + got, bytes.size() - got, static_cast<off_t>(got));
    if (n <= 0) return false;
    got += static_cast<size_t>(n);
  }
  return bytes == content;
}

// The permissions of a file the harness or the station makes (0666 less the umask).
mode_t fresh_file_mode() {
  static const mode_t mode = [] {
    const mode_t mask = umask(0);
    umask(mask);
    return static_cast<mode_t>(0666 & ~mask);
  }();
  return mode;
}

// Makes the scratch directory's entry `name` hold exactly `content`, if it is a plain file
// as a new one would be (one link, the permissions of a new file): one that holds other
// bytes is cut to nothing and written again, which costs the host far less than removing
// it and making a new one, and a run cannot tell the two apart. False for any other entry.
bool refill(const std::string& name, const std::string& content) {
  struct stat st;  // of the entry itself, not of where a link leads
  if (fstatat(scratch_fd(), name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) return false;
  if (!S_ISREG(st.st_mode) || st.st_nlink != 1 || (st.st_mode & 07777) != fresh_file_mode())
    return false;
  const auto kept = filled_files().find(name);
  if (kept == filled_files().end() || kept->second.dev != st.st_dev ||
      kept->second.ino != st.st_ino) {
    const int fd = ::openat(scratch_fd(), name.c_str(), O_RDWR | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return false;
    keep_filled(name, fd);
    const FilledFile& now = filled_files()[name];
    if (now.dev != st.st_dev || now.ino != st.st_ino) return false;  // it went meanwhile
  }
  const int fd = filled_files()[name].fd;
  return holds(fd, st.st_size, content) || (ftruncate(fd, 0) == 0 && write_all(fd, content));
}

// Removes the scratch directory's entry `name`, file, link or directory with all it holds.
void remove_entry(const std::string& name) {
  forget_filled(name);
  if (unlinkat(scratch_fd(), name.c_str(), 0) == 0 || errno != EISDIR) return;
  std::error_code ignored;
  std::filesystem::remove_all(scratch_dir() + name, ignored);
}

// Makes the scratch directory hold exactly `files`. A file already there is filled again
// where it can be (refill): a run cannot tell it from a new one.
void prepare_scratch(const std::map<std::string, std::string>& files) {
  std::vector<std::string> names;
  // The directory's one descriptor reads its entries again from the start.
  alignas(dirent64) char entries[4096];
  lseek(scratch_fd(), 0, SEEK_SET);
  for (ssize_t got; (got = getdents64(scratch_fd(), entries, sizeof entries)) > 0;) {
    for (ssize_t at = 0; at < got;) {
      const auto* e = reinterpret_cast<const dirent64*>(entries + at);
      if (std::strcmp(e->d_name, ".") != 0 && std::strcmp(e->d_name, "..") != 0)
        names.emplace_back(e->d_name);
      at += e->d_reclen;
    }
  }
  // Files the station removed and this run does not want: their descriptors go too.
  std::erase_if(filled_files(), [&files](const auto& filled) {
    if (files.contains(filled.first)) return false;
    close(filled.second.fd);
    return true;
  });
  std::set<std::string> kept;
  for (const std::string& name : names) {
    const auto wanted = files.find(name);
    if (wanted != files.end() && refill(name, wanted->second)) {
      kept.insert(name);
    } else {
      remove_entry(name);
    }
  }
  for (const auto& [name, content] : files)
    if (!kept.contains(name)) write_scratch_file(name, content);
}

// A stream that takes every byte and keeps none, at no host call: station output goes
// nowhere in a fuzzing run, and /dev/null cost a write at every flush of the console.
FILE* discarding_stream() {
  cookie_io_functions_t io{};
  io.write = [](void*, const char*, size_t bytes) { return static_cast<ssize_t>(bytes); };
  return fopencookie(nullptr, "w", io);
}

// Keys that end are read from a scratch file.
bool keys_in_file(const StationRun& run) { return run.keys_end && !run.keys.empty(); }

// The console reads the keys from their file, or from a pipe kept open when they never end
// (/dev/null when there are none, no descriptor when there are none and they never end).
// Station output goes nowhere unless QX_FUZZ_ECHO is set (when replaying one input).
void open_console(const StationRun& run) {
  static FILE* out = std::getenv("QX_FUZZ_ECHO") ? stdout : discarding_stream();
  static FILE* err = std::getenv("QX_FUZZ_ECHO") ? stderr : out;
  static const int no_keys = open("/dev/null", O_RDONLY | O_CLOEXEC);  // at its end at once
  static int in_fd = -1, held_open = -1;
  for (int* fd : {&in_fd, &held_open}) {
    if (*fd >= 0 && *fd != no_keys) close(*fd);
    *fd = -1;
  }
  if (!run.keys_end && run.keys.empty()) {
    // No input descriptor at all: the console then never has a key, at no host call.
  } else if (run.keys.empty()) {
    in_fd = no_keys;  // the console only reads it, and finds its end each run
  } else if (run.keys_end) {
    in_fd = open((scratch_dir() + kKeysFile).c_str(), O_RDONLY);
  } else {
    int ends[2];
    if (pipe(ends) != 0 || write(ends[1], run.keys.data(), run.keys.size()) < 0) {
      std::perror("fuzz harness: console pipe");
      std::abort();
    }
    in_fd = ends[0];
    held_open = ends[1];
  }
  platform::console().open(in_fd, out, err);
}

// Every station directory is the scratch directory; the command interpreter does nothing.
void point_environment() {
  std::string dir = scratch_dir().substr(0, scratch_dir().size() - 1);
  // A variable is set only when it differs: setting it again makes a new copy each run.
  auto point = [](const char* variable, const std::string& value) {
    const char* now = std::getenv(variable);
    if (!now || value != now) setenv(variable, value.c_str(), 1);
  };
  for (const char* variable : {"QX_LOG", "QX_IMAGE", "QX_SCRIPT", "QX_FILES"}) point(variable, dir);
  point("COMSPEC", "/bin/true");
  unsetenv("QX_SCREEN");
  unsetenv("QX_SIM");
}

// The machine that runs share while their settings are the same.
struct KeptMachine {
  sim::StationMachine* machine = nullptr;  // none: a fresh one for every run
  std::string settings_text;
  bool powered_on = false;  // as at power-on, untouched since
};

KeptMachine& kept() {
  static KeptMachine k;
  return k;
}

void power_on_kept_machine() {
  sim::power_on_reset(*kept().machine);
  kept().powered_on = true;
}

// A run's end: the station's serial driver goes (it quiets the UARTs through the ports), and
// then the machine is powered on again for the next run (or replaced, if not kept). What the
// models hold from the run (events due, answers on the line) goes with it, so an input frees
// what it allocated, and libFuzzer does not run it a second time with a scan of the heap
// looking for a leak.
void end_run_on_machine() {
  afb::serial_remove();
  if (kept().machine) {
    power_on_kept_machine();
  } else {
    platform::replace_machine();
  }
}

// What a program start finds: every record as the program image holds it (the previous
// run's serial driver went at its end).
void reset_program_state(const StationRun& run) {
  platform::set_exit_hook(end_without_leaving);
  interp::set_program(run.program);
  interp::run_state = interp::kRunning;
  interp::console_on = 1;
  interp::quiet_errors = 0;
  station::directories = station::Directories{};
  station::settings = station::StationSettings{};
  station::reset_idle_schedule();
  camera::reset_camera_slots();
  afb::clear_afb_tables();
}

}  // namespace

const std::string& scratch_dir() {
  // Made on first use (QX_FUZZ_SCRATCH names it for a replay, else a fresh one in /dev/shm
  // or the temporary directory), removed at the end of the process.
  struct ScratchDir {
    std::string path;
    ScratchDir() {
      if (const char* chosen = std::getenv("QX_FUZZ_SCRATCH"); chosen && *chosen) {
        std::error_code failed;
        std::filesystem::create_directories(chosen, failed);
        if (failed) {
          std::fprintf(stderr, "fuzz harness: %s: %s\n", chosen, failed.message().c_str());
          std::abort();
        }
        path = std::string(chosen) + "/";
        return;
      }
      // In memory where the host has it: making and removing files on a disk costs more
      // than a whole run of the reader.
      std::error_code no_memory_fs;
      const std::filesystem::path parent = std::filesystem::is_directory("/dev/shm", no_memory_fs)
                                               ? "/dev/shm"
                                               : std::filesystem::temp_directory_path();
      std::string tmpl = (parent / "qx-fuzz-XXXXXX").string();
      if (!mkdtemp(tmpl.data())) {
        std::perror("fuzz harness: mkdtemp");
        std::abort();
      }
      path = tmpl + "/";
    }
    ~ScratchDir() {
      std::error_code ignored;
      std::filesystem::remove_all(path, ignored);
    }
  };
  static const ScratchDir dir;
  return dir.path;
}

bool leaves_scratch(std::string_view input) { return input.find("..") != std::string_view::npos; }

RunEnd run_guarded(const StationRun& run, const std::function<void()>& body) {
  std::map<std::string, std::string> files = run.files;
  if (keys_in_file(run)) files[kKeysFile] = run.keys;
  prepare_scratch(files);
  point_environment();
  open_console(run);
  reset_program_state(run);
  RunEnd end = guarded(body, true);
  if (end != RunEnd::kProgramEnded) guarded([] { station::shutdown(); }, false);
  end_run_on_machine();
  return end;
}

sim::StationMachine& build_machine(const StationRun& run) {
  std::string text = "clock.virtual = 1\nclock.start = " + run.clock_start +
                     "\nscreen.window = 0\n" + kFixedDisk + run.sim_settings;
  if (kept().machine && text == kept().settings_text) {
    if (!kept().powered_on) power_on_kept_machine();
    kept().powered_on = false;  // the run uses it from now on
    check_budget_every(platform::machine());
    return *kept().machine;
  }
  platform::Settings settings;
  const bool readable = settings.load_text(text, "fuzz settings");
  sim::BuiltMachine built = sim::build_station_machine(settings);
  const std::string problem = readable ? built.problem : "unreadable";
  if (!problem.empty()) {
    std::fprintf(stderr, "fuzz harness: bad simulator settings: %s\n", problem.c_str());
    std::abort();
  }
  const bool keep = sim::can_power_on_reset(built.machine);
  kept().settings_text = keep ? text : "";
  kept().machine = keep ? &built.machine : nullptr;
  check_budget_every(platform::machine());
  return built.machine;
}

void start_station(const StationRun& run) {
  build_machine(run);
  interp::register_commands();
  interp::clear_line_symbols();
  char program_name[] = "qx";
  char* argv[] = {program_name, nullptr};
  station::startup(1, argv);
}

}  // namespace qx_fuzz
