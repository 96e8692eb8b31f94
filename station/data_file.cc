// Daily data file.
#include "station/data_file.h"

#include <cstring>
#include <memory>

#include "display/video_mode.h"
#include "interp/report.h"
#include "platform/dos_file.h"
#include "platform/program_exit.h"
#include "station/directories.h"

namespace station {

DataRecord data_record;
DataRecord readout_data_record;

namespace {
bool g_open = false;
std::string g_path;
}  // namespace

void start_new_day_record() {
  // The record is stored as raw bytes, so clearing all of it also empties both file names.
  std::memset(&data_record, 0, sizeof data_record);
  data_record.date = date_now;
}

void open_data_file() {
  // Both directories.files and date_now must be set before this call; the path is kept for later
  // writes.
  g_path = directories.files + "QX_DATA.DAT";
  auto file = platform::DosFile::open(g_path, platform::FileMode::kReadWrite, false);
  if (!file) {
    interp::report_msg(interp::kError, "Unable to open file %s. (disk full ?)\n", g_path.c_str());
    platform::exit_program(255);
  }
  g_open = true;
  DataRecord loaded{};
  size_t got = file->read(&loaded, sizeof loaded);
  // A newly created file yields no bytes and so never matches, whatever the day. After a short
  // read the rest of the record stays zero.
  if (got >= 1 && loaded.date.day == date_now.day) {
    data_record = loaded;
  } else {
    // The fresh record exists only in memory until the first write_data_record().
    start_new_day_record();
  }
}

bool write_data_record(const DataRecord& record) {
  if (!g_open) return false;
  auto file = platform::DosFile::open(g_path, platform::FileMode::kReplace, false);
  // The chain stops at the first failure, so a short write is never committed over the old record.
  return file && file->write(&record, sizeof record) == sizeof record && file->commit();
}

// No handle is held between calls, so clearing the flag is enough; the path stays readable.
void close_data_file() { g_open = false; }

const std::string& data_file_path() { return g_path; }

}  // namespace station
