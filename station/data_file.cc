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
std::unique_ptr<platform::DosFile> g_file;
std::string g_path;
int g_exit_step = 0;
}  // namespace

void start_new_day_record() {
  std::memset(&data_record, 0, sizeof data_record);
  data_record.date = date_now;
}

void open_data_file() {
  g_path = directories.files + "QX_DATA.DAT";
  g_file = platform::DosFile::open(g_path, platform::FileMode::kReadWrite, false);
  if (!g_file) {
    interp::report_msg(interp::kError, "Unable to open file %s. (disk full ?)\n", g_path.c_str());
    platform::exit_program(255);
  }
  g_exit_step = platform::at_program_exit([] { close_data_file(); });
  DataRecord loaded{};
  size_t got = g_file->read(&loaded, sizeof loaded);
  if (got >= 1 && loaded.date.day == date_now.day) {
    data_record = loaded;
  } else {
    start_new_day_record();
  }
}

bool write_data_record(const DataRecord& record) {
  if (!g_file || !g_file->seek(0)) return false;
  bool whole = g_file->write(&record, sizeof record) == sizeof record;
  return g_file->commit() && whole;
}

void close_data_file() {
  if (!g_file) return;
  g_file.reset();
  platform::cancel_program_exit(g_exit_step);
}

const std::string& data_file_path() { return g_path; }

}  // namespace station
