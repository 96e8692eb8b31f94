// Host real-time and monotonic clocks, and the offset file.
#include "platform/host_time.h"

#include <cerrno>
#include <charconv>
#include <cstdio>
#include <ctime>

namespace platform {

namespace {

struct OffsetFile {
  std::string path;
  MicroTime offset = 0;
  MicroTime next_check = 0;  // monotonic
};
OffsetFile g_file;

void read_offset_file() {
  FILE* f = std::fopen(g_file.path.c_str(), "r");
  if (!f) {
    if (errno == ENOENT) g_file.offset = 0;
    return;
  }
  char text[64];
  const size_t got = std::fread(text, 1, sizeof text, f);
  std::fclose(f);
  if (got == sizeof text) return;  // far too long for a number of seconds
  if (auto seconds = parse_host_offset(std::string_view(text, got)))
    g_file.offset = *seconds * kMicrosPerSecond;
}

MicroTime file_offset() {
  if (g_file.path.empty()) return 0;
  const MicroTime now = host_monotonic_time();
  if (now >= g_file.next_check) {
    g_file.next_check = now + kOffsetFileCheck;
    read_offset_file();
  }
  return g_file.offset;
}

}  // namespace

MicroTime host_monotonic_time() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<MicroTime>(ts.tv_sec) * kMicrosPerSecond + ts.tv_nsec / 1000;
}

MicroTime host_local_time() {
  // The offset of local time from UTC, looked up again once a minute (it changes only
  // with daylight saving) and after a step back, keeps this cheap enough for every call.
  static time_t offset_from = 0, offset_until = 0;
  static long utc_offset = 0;
  const MicroTime offset = file_offset();
  timespec ts{};
  clock_gettime(CLOCK_REALTIME, &ts);
  ts.tv_sec += offset / kMicrosPerSecond;
  if (ts.tv_sec >= offset_until || ts.tv_sec < offset_from) {
    tm local{};
    localtime_r(&ts.tv_sec, &local);
    utc_offset = local.tm_gmtoff;
    offset_from = ts.tv_sec - ts.tv_sec % 60;
    offset_until = offset_from + 60;
  }
  return static_cast<MicroTime>(ts.tv_sec + utc_offset) * kMicrosPerSecond + ts.tv_nsec / 1000;
}

void set_host_offset_file(const std::string& path) {
  g_file = OffsetFile{path};
  if (!path.empty()) read_offset_file();
  g_file.next_check = host_monotonic_time() + kOffsetFileCheck;
}

std::optional<int64_t> parse_host_offset(std::string_view text) {
  auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
  while (!text.empty() && blank(text.front())) text.remove_prefix(1);
  while (!text.empty() && blank(text.back())) text.remove_suffix(1);
  if (text.starts_with('+')) {
    text.remove_prefix(1);
    if (text.starts_with('-')) return std::nullopt;
  }
  int64_t seconds = 0;
  const char* end = text.data() + text.size();
  auto [stop, error] = std::from_chars(text.data(), end, seconds);
  if (text.empty() || error != std::errc{} || stop != end) return std::nullopt;
  if (seconds > kLargestHostOffset || seconds < -kLargestHostOffset) return std::nullopt;
  return seconds;
}

}  // namespace platform
