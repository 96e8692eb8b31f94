// The ffmpeg pipe and the frames of a movie.
#include "qxfile/movie.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <vector>

#include "qxfile/stretch.h"
#include "qxfile/text.h"

// Turns station images into RGB frames and feeds them to an ffmpeg child process through a pipe.
// MovieWriter holds the child, the pipe's write end and the names of two side files: open starts
// ffmpeg, frame writes raw pixels, and close ends the input, waits and renames the temporary file.
// abandon is the common cleanup and resets what it releases, so it can run at any stage.
extern char** environ;

namespace qxfile {

namespace {

constexpr int kSmallestSide = 16, kLargestSide = 4096;

// Trailing newlines and spaces go first, or the text after the last newline would be empty. A
// missing log gives an empty text.
std::string tail_of_log(const std::string& log) {
  std::ifstream in(log);
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) text.pop_back();
  size_t line = text.rfind('\n');
  return line == std::string::npos ? text : text.substr(line + 1);
}

// A pipe may take only part of a frame, so the rest is offered again; an interrupted write is
// retried.
bool write_all(int fd, const uint8_t* bytes, size_t size) {
  while (size > 0) {
    ssize_t n = ::write(fd, bytes, size);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    bytes += n, size -= size_t(n);
  }
  return true;
}

}  // namespace

MovieWriter::~MovieWriter() { abandon(); }

// ffmpeg is stopped and reaped before the files are removed, so it cannot go on writing them.
void MovieWriter::abandon() {
  if (pipe_ >= 0) ::close(pipe_), pipe_ = -1;
  if (pid_ > 0) {
    ::kill(pid_, SIGTERM);
    ::waitpid(pid_, nullptr, 0);
    pid_ = -1;
  }
  if (!temporary_.empty()) std::remove(temporary_.c_str()), temporary_.clear();
  if (!log_.empty()) std::remove(log_.c_str()), log_.clear();
}

bool MovieWriter::open(const std::string& path, int width, int height, double fps,
                       std::string* error) {
  abandon();
  // A movie whose ffmpeg ends early must fail with a message, not end qxfile.
  struct sigaction current {};
  // Only the default action is replaced; a handler installed elsewhere stays. With the signal
  // ignored, a write to an ffmpeg that has ended fails with EPIPE and write_all returns false.
  if (sigaction(SIGPIPE, nullptr, &current) == 0 && current.sa_handler == SIG_DFL)
    signal(SIGPIPE, SIG_IGN);
  path_ = path, width_ = width, height_ = height, frames_ = 0;
  // Without a slash find_last_of gives npos, and npos + 1 is 0, so `dir` is empty. For out/n.mp4
  // the temporary is out/.n.mp4.part.mp4: the same directory, so the final rename need not cross
  // file systems.
  std::string dir = path.substr(0, path.find_last_of('/') + 1);
  std::string name = path.substr(dir.size());
  temporary_ = dir + "." + name + ".part.mp4";
  log_ = dir + "." + name + ".ffmpeg.log";
  int fds[2];
  // Close-on-exec keeps the write end out of ffmpeg, which would otherwise hold its own input open
  // and never see the end.
  if (::pipe2(fds, O_CLOEXEC) != 0) {
    *error = std::string("cannot make a pipe: ") + std::strerror(errno);
    return false;
  }
  std::string size = strprintf("%dx%d", width, height), rate = strprintf("%g", fps);
  // Raw video has no header, so size, pixel format and rate stand before -i to describe the input;
  // what follows it describes the output.
  std::vector<std::string> args = {
      "ffmpeg",   "-hide_banner", "-loglevel", "error",      "-y",         "-f",   "rawvideo",
      "-pix_fmt", "rgb24",        "-s",        size,         "-framerate", rate,   "-i",
      "pipe:0",   "-c:v",         "libx264",   "-preset",    "veryfast",   "-crf", "20",
      "-pix_fmt", "yuv420p",      "-movflags", "+faststart", "-f",         "mp4",  temporary_};
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, fds[0], STDIN_FILENO);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, log_.c_str(),
                                   O_WRONLY | O_CREAT | O_TRUNC, 0644);
  int spawned = posix_spawnp(&pid_, "ffmpeg", &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  ::close(fds[0]);
  if (spawned != 0) {
    ::close(fds[1]);
    // The pid is unspecified after a failed spawn, and abandon must not signal it.
    pid_ = -1;
    *error =
        std::string("cannot start ffmpeg (Debian's ffmpeg package): ") + std::strerror(spawned);
    abandon();
    return false;
  }
  pipe_ = fds[1];
  return true;
}

bool MovieWriter::frame(const Picture& rgb, std::string* error) {
  // The raw stream has no frame marks, so one frame of another size would shift all that follow.
  if (pipe_ < 0 || rgb.width != width_ || rgb.height != height_ || rgb.channels != 3) {
    *error = "a frame of the wrong size for the movie";
    return false;
  }
  if (!write_all(pipe_, rgb.bytes.data(), rgb.bytes.size())) {
    ::close(pipe_), pipe_ = -1;
    int status = 0;
    ::waitpid(pid_, &status, 0);
    pid_ = -1;
    *error = "ffmpeg stopped taking frames: " + tail_of_log(log_);
    abandon();
    return false;
  }
  ++frames_;
  return true;
}

// Closing the pipe has to come before the wait: ffmpeg finishes the file only at the end of its
// input.
bool MovieWriter::close(std::string* error) {
  if (pid_ < 0) {
    *error = "no movie open";
    return false;
  }
  ::close(pipe_), pipe_ = -1;
  int status = 0;
  while (::waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
  }
  pid_ = -1;
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    *error = "ffmpeg failed: " + tail_of_log(log_);
    abandon();
    return false;
  }
  if (std::rename(temporary_.c_str(), path_.c_str()) != 0) {
    *error = "cannot name " + path_ + ": " + std::strerror(errno);
    abandon();
    return false;
  }
  // Cleared first, so that abandon removes just the log.
  temporary_.clear();
  abandon();  // the log
  return true;
}

std::optional<FrameSize> parse_frame_size(const std::string& text, std::string* error) {
  FrameSize s;
  char x = 0, end = 0;
  // The fourth conversion catches trailing text: 640x480 converts 3 items, 640x480p converts 4.
  if (std::sscanf(text.c_str(), "%d%c%d%c", &s.width, &x, &s.height, &end) != 3 || x != 'x' ||
      s.width % 2 || s.height % 2 || s.width < kSmallestSide || s.height < kSmallestSide ||
      s.width > kLargestSide || s.height > kLargestSide) {
    *error = "--size " + text + ": WIDTHxHEIGHT wanted, each even, 16 to 4096";
    return std::nullopt;
  }
  return s;
}

FrameSize image_frame_size(const StationImage& image) {
  auto even = [](int n) { return std::max(kSmallestSide, n + n % 2); };
  return {even(image.width), even(image.lines)};
}

Picture movie_frame(const StationImage& image, const std::string& label, FrameSize size) {
  Picture look = image_picture(image);
  Canvas canvas(size.width, size.height, {0, 0, 0});
  // The picture scaled to fit, centred, each frame pixel the nearest image pixel.
  double scale = std::min(double(size.width) / look.width, double(size.height) / look.height);
  // A 256x256 image in a 640x480 frame has scale 1.875 and becomes 480x480 at left 80, top 0.
  int w = std::max(1, int(look.width * scale)), h = std::max(1, int(look.height * scale));
  int left = (size.width - w) / 2, top = (size.height - h) / 2;
  for (int y = 0; y < h; ++y) {
    int sy = std::min(look.height - 1, int(y / scale));
    for (int x = 0; x < w; ++x) {
      uint8_t v = look.bytes[size_t(sy) * look.width + std::min(look.width - 1, int(x / scale))];
      canvas.point(left + x, top + y, {v, v, v});
    }
  }
  int text_scale = size.width >= 480 ? 2 : 1;
  int text_w = Canvas::text_width(label, text_scale);
  canvas.fill(0, 0, std::min(size.width, text_w + 4), Canvas::text_height(text_scale) + 4,
              {0, 0, 0});
  canvas.text(2, 2, label, {255, 255, 160}, text_scale);
  return canvas.picture();
}

}  // namespace qxfile
