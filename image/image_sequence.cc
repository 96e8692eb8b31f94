// Claiming image sequence numbers and saving the daily data record.
#include "image/image_sequence.h"

#include "camera/camera_records.h"
#include "image/lzw_file.h"
#include "interp/program.h"
#include "interp/report.h"
#include "platform/dos_file.h"
#include "station/data_file.h"
#include "station/directories.h"

namespace image {

namespace {

// The record that goes to the data file: qx keeps it up to date; qxb stores the copy
// that rd took, which the writes since then complete.
station::DataRecord& saved_record() {
  return interp::is_qxb() ? station::readout_data_record : station::data_record;
}

// An image's number is used once its file, or the compressed file that replaced it, is
// on disk (whichever day or run wrote it).
bool name_in_use(const std::string& path) {
  return platform::dos_exists(path) || platform::dos_exists(compressed_file_path(path));
}

}  // namespace

std::optional<ClaimedName> claim_image_name(const ExposureKind& kind, int camera, int filter,
                                            int day, int seconds) {
  const std::string directory = station::directories.image + image_directory(kind, camera, filter);
  int16_t& counter = sequence_counter(station::data_record, kind, camera, filter);
  // An image taken before midnight and written after it carries the day before in its
  // name: it takes that day's first free number on disk and leaves today's counters be.
  const bool of_today = day == station::data_record.date.day;
  int sequence = !of_today || counter < 0 ? 0 : counter;
  std::string name;
  for (; sequence <= kLastSequence; ++sequence) {
    name = image_file_name(kind, day, camera, filter, seconds, sequence);
    if (!name_in_use(directory + name)) break;
  }
  if (sequence > kLastSequence) {
    if (of_today) counter = kLastSequence + 1;
    std::string which =
        std::string(kind.description) + " images of camera " + std::to_string(camera);
    if (kind.by_filter) which += ", filter " + std::to_string(filter);
    interp::report_msg(interp::kError,
                       "ERROR: Sequence numbers 000 to 999 are all used today for %s; no file "
                       "written.\n",
                       which.c_str());
    return std::nullopt;
  }
  for (station::DataRecord* record : {&station::data_record, &saved_record()}) {
    int16_t& next = sequence_counter(*record, kind, camera, filter);
    if (of_today && next <= sequence) next = static_cast<int16_t>(sequence + 1);
  }
  save_data_record();
  return ClaimedName{directory + name, name, sequence};
}

void set_last_file(int camera, const std::string& path) {
  camera::set_text_field(station::data_record.last_file[camera], path);
  camera::set_text_field(saved_record().last_file[camera], path);
}

void save_data_record() {
  if (!station::write_data_record(saved_record()))
    interp::report_msg(interp::kError, "Unable to write file %s. (disk full ?)\n",
                       station::data_file_path().c_str());
}

}  // namespace image
