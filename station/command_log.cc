// Command log file.
#include "station/command_log.h"

#include <cstring>
#include <memory>

#include "platform/dos_file.h"
#include "platform/program_exit.h"

namespace station {

namespace {
std::unique_ptr<platform::DosFile> g_log;
int g_exit_step = 0;
}  // namespace

bool command_log_open(const std::string& path) {
  command_log_close();
  g_log = platform::DosFile::open(path, platform::FileMode::kAppend, true);
  if (g_log) g_exit_step = platform::at_program_exit([] { command_log_close(); });
  return g_log != nullptr;
}

bool command_log_is_open() { return g_log != nullptr; }

void command_log_append(const char* text) {
  // Each write goes straight to the file (the file layer keeps no write buffer), so a
  // line is on its way to the disk as soon as it is written.
  if (g_log) g_log->write(text, std::strlen(text));
}

void command_log_line(const char* text) {
  if (!g_log) return;
  std::string line = std::string(text) + "\n";
  g_log->write(line);
}

void command_log_close() {
  if (!g_log) return;
  g_log.reset();
  platform::cancel_program_exit(g_exit_step);
}

}  // namespace station
