// Command log file.
#include "station/command_log.h"

#include <cstring>
#include <memory>

#include "interp/report.h"
#include "platform/program_exit.h"
#include "station/append_file.h"

namespace station {

namespace {
std::unique_ptr<AppendFile> g_log;
int g_exit_step = 0;
bool g_failing = false;  // the last write failed

// Says so once when lines stop reaching the log, and again after it has recovered.
// Error messages never go to the log, so this cannot come back here.
void note_write(bool written) {
  if (!written && !g_failing)
    interp::report_msg(interp::kError, "ERROR: Unable to write command log (disk full ?)\n");
  g_failing = !written;
}
}  // namespace

bool command_log_open(const platform::DosName& path) {
  command_log_close();
  g_log = AppendFile::open(path, true, 0, nullptr);
  if (g_log) g_exit_step = platform::at_program_exit([] { command_log_close(); });
  return g_log != nullptr;
}

bool command_log_is_open() { return g_log != nullptr; }

void command_log_append(const char* text) {
  // Each text goes straight to the file in one write (the file layer keeps no write
  // buffer), so a line is on its way to the disk as soon as it is written, and whole.
  if (g_log) note_write(g_log->append(text, std::strlen(text)));
}

void command_log_line(const char* text) {
  if (!g_log) return;
  note_write(g_log->append(std::string(text) + "\n"));
}

bool command_log_failing() { return g_log && g_failing; }

void command_log_close() {
  if (!g_log) return;
  g_log.reset();
  platform::cancel_program_exit(g_exit_step);
}

}  // namespace station
