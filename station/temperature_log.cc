// Temperature log file.
#include "station/temperature_log.h"

#include <memory>

#include "platform/program_exit.h"
#include "station/append_file.h"

namespace station {

namespace {
bool g_on = false;
bool g_failing = false;  // the latest record did not go out whole
std::unique_ptr<AppendFile> g_file;
int g_exit_step = 0;
}  // namespace

void temperature_log_open(const std::string& path) {
  temperature_log_close();
  g_on = true;
  g_file = AppendFile::open(path, false, kTemperatureRecordBytes);
  g_exit_step = platform::at_program_exit([] { temperature_log_close(); });
}

bool temperature_log_on() { return g_on; }

bool temperature_log_write(const void* record) {
  const bool written = g_file && g_file->append(record, kTemperatureRecordBytes);
  g_failing = !written;
  return written;
}

void temperature_log_commit() {
  if (g_file) g_file->commit();
}

bool temperature_log_failing() { return g_on && g_failing; }

void temperature_log_close() {
  if (!g_on) return;
  g_on = false;
  g_failing = false;
  g_file.reset();
  platform::cancel_program_exit(g_exit_step);
}

}  // namespace station
