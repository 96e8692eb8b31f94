// Temperature log file.
#include "station/temperature_log.h"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <memory>

#include "camera/camera_records.h"
#include "platform/program_exit.h"
#include "station/append_file.h"

namespace station {

namespace {
bool g_on = false;
bool g_failing = false;  // the latest record did not go out whole
std::unique_ptr<AppendFile> g_file;
int g_exit_step = 0;

static_assert(sizeof(camera::MISC) == kTemperatureRecordBytes);

// Whether the bytes can be (the start of) a record the station wrote: a camera number, and
// the date and time of writing as the DOS clock gives them.
bool is_temperature_record(const uint8_t* bytes, size_t length) {
  camera::MISC record{};
  std::memcpy(&record, bytes, std::min(length, sizeof record));
  const station::DateRecord& d = record.exp_date;
  const station::TimeRecord& t = record.exp_time;
  const auto holds = [length](size_t offset, size_t size) { return offset + size <= length; };
  return record.cam_no <= 1 &&
         (!holds(offsetof(camera::MISC, exp_date), sizeof d) ||
          (d.day >= 1 && d.day <= 31 && d.month >= 1 && d.month <= 12 && d.year >= 1980 &&
           d.year <= 2107 && d.day_of_week <= 6)) &&
         (!holds(offsetof(camera::MISC, exp_time), sizeof t) ||
          (t.hour < 24 && t.minute < 60 && t.second < 60 && t.hundredths < 100));
}

}  // namespace

void temperature_log_open(const platform::DosName& path) {
  temperature_log_close();
  g_on = true;
  g_file = AppendFile::open(path, false, kTemperatureRecordBytes, is_temperature_record);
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
