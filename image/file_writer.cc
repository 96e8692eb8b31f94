// The command wthd and the image file it writes.
#include "image/file_writer.h"

#include <cstdio>
#include <cstring>
#include <utility>

#include "camera/cameras.h"
#include "image/ems.h"
#include "image/filed_image.h"
#include "image/image_commands.h"
#include "image/image_names.h"
#include "image/image_sequence.h"
#include "image/lzw_file.h"
#include "image/quick_look.h"
#include "interp/program.h"
#include "interp/report.h"
#include "platform/console.h"
#include "platform/dos_file.h"
#include "platform/machine_time.h"
#include "station/command_log.h"
#include "station/directories.h"
#include "station/station_settings.h"

namespace image {

namespace {

// Lowers pixel_min and raises pixel_max of `misc` to the page's values, taken unsigned.
void scan_pixel_range(const uint8_t* page, camera::MISC& misc) {
  // The record holds the range in signed 16-bit fields, so both ends are worked on as uint16_t: a
  // pixel of 40000 is stored as -25536 and comes back as 40000 for the next page.
  auto low = static_cast<uint16_t>(misc.pixel_min), high = static_cast<uint16_t>(misc.pixel_max);
  for (uint32_t i = 0; i < kEmsPageWords; ++i) {
    uint16_t value;
    std::memcpy(&value, page + 2 * i, 2);
    if (value < low) low = value;
    if (value > high) high = value;
  }
  misc.pixel_min = static_cast<int16_t>(low);
  misc.pixel_max = static_cast<int16_t>(high);
}

bool write_header(platform::DosFile& file, const uint8_t* header) {
  if (file.write(header, camera::kHeaderSize) == camera::kHeaderSize) return true;
  interp::report_msg(interp::kError, "Unable to write file header (disk full ?)\n");
  return false;
}

// Sends the pages one by one through physical page 0, whose address ems_window takes from
// page_frame, so the caller must have set page_frame. Range and summary take in a page only after
// it is written; on a failure they cover just the pages before it.
bool write_pages(platform::DosFile& file, int16_t handle, int pages, camera::MISC& misc,
                 ImageSummary* summary) {
  for (int j = 0; j < pages; ++j) {
    if (ems_map(0, handle, static_cast<uint16_t>(j)) != 0) {
      // The window would show another page: the file must not get it as this one.
      interp::report_msg(interp::kError, "Could not map EMS page %d; file data incomplete.\n", j);
      return false;
    }
    const uint8_t* page = ems_window(0);
    if (file.write(page, kEmsPageBytes) != kEmsPageBytes) {
      interp::report_msg(interp::kError, "Unable to write file data (disk full ?)\n");
      return false;
    }
    scan_pixel_range(page, misc);
    if (summary) summary->add_page(j, page);
  }
  return true;
}

// The image reaches the disk before the station counts it as written.
bool commit(platform::DosFile& file) {
  if (file.commit()) return true;
  interp::report_msg(interp::kError, "Unable to write file data (disk full ?)\n");
  return false;
}

bool seek_to(platform::DosFile& file, int64_t offset) {
  if (file.seek(offset)) return true;
  interp::report_msg(interp::kError, "Unable to position file data pointer.\n");
  return false;
}

// Creates each missing directory of `tree` ("AURORAL\CAM0\FILT2\") below `prefix`; the
// prefix itself must exist, so images never land beside an image disk that is not there.
void make_directories(const std::string& prefix, const std::string& tree) {
  // Each backslash closes one level, so the tree above gives AURORAL, AURORAL\CAM0 and
  // AURORAL\CAM0\FILT2; without its trailing backslash the last would not be made. Results are not
  // checked: a directory still missing shows when write_image_file cannot create the file.
  for (size_t end = tree.find('\\'); end != std::string::npos; end = tree.find('\\', end + 1)) {
    std::string level = prefix + tree.substr(0, end);
    if (!platform::dos_exists(level)) platform::dos_make_directory(level);
  }
}

// The image's own pages, as the program takes them: qx from the header snapshot, qxb
// from the camera's current records.
struct PageSource {
  int16_t handle;
  int pages;
};

// Straight after bin4x4 both sources give 32 / 16 = 2 pages, because that command sets the binning
// in the header and in the current record alike.
PageSource page_source(const camera::MISC& snapshot, const camera::CAM_EXP& snapshot_exp) {
  if (interp::is_qxb())
    return {camera::current.misc->ems_handle,
            image_pages(camera::current.exp->sbin, camera::current.exp->pbin)};
  return {snapshot.ems_handle, image_pages(snapshot_exp.sbin, snapshot_exp.pbin)};
}

// The status file's record of the file just written.
void note_filed(int cam, const ExposureKind& kind, const ClaimedName& file,
                const camera::MISC& snapshot, const camera::CAM_EXP& snapshot_exp,
                const ImageSummary& summary) {
  FiledImage filed;
  const bool compressed = camera::cur_compress != 0;
  filed.path = compressed ? compressed_file_path(file.path) : file.path;
  filed.tree_path = image_directory(kind, cam, snapshot.filter_wheel) +
                    (compressed ? compressed_file_path(file.name) : file.name);
  for (char& c : filed.tree_path)
    if (c == '\\') c = '/';
  filed.date = snapshot.exp_date;
  filed.time = snapshot.exp_time;
  filed.type = snapshot.exp_type;
  filed.filter = snapshot.filter_wheel;
  // The cast comes first so that the product is formed in floating point, where it cannot overflow
  // an integer and fractions survive: 1500 units of 1 ms give 1.5 seconds.
  filed.exposure_seconds = double(snapshot_exp.exposure) * snapshot.exp_scale / 1000;
  filed.centre_mean = summary.centre_mean();
  filed.saturated_fraction = summary.saturated_fraction();
  filed.filed_at = platform::wall_time();
  note_image_filed(cam, std::move(filed));
}

}  // namespace

int image_pages(int sbin, int pbin) {
  const int product = sbin * pbin;
  // Products below 1 are caught before the division, which a zero would break; products above 32
  // would divide down to 0 pages, as 8 x 8 does with 32 / 64.
  if (product < 1) return kBufferPages;
  return product > kBufferPages ? 1 : kBufferPages / product;
}

bool write_image_file(const std::string& path, const uint8_t* header, int16_t handle, int pages,
                      camera::MISC& misc, ImageSummary* summary) {
  auto file = platform::DosFile::open(path, platform::FileMode::kCreateNew, false);
  if (!file) {
    interp::report_msg(interp::kError, "Unable to open output file %s. (disk full ?)\n",
                       path.c_str());
    return false;
  }
  // The first seek leaves 512 bytes for the header. Each chain stops at its first failure, so a
  // page that fails here leaves the file without its header, while in the order below the header
  // is already written. The commit runs only when all parts succeeded.
  if (interp::is_qxb()) {
    return seek_to(*file, camera::kHeaderSize) &&
           write_pages(*file, handle, pages, misc, summary) && seek_to(*file, 0) &&
           write_header(*file, header) && commit(*file);
  }
  return write_header(*file, header) && write_pages(*file, handle, pages, misc, summary) &&
         commit(*file);
}

// The checks on the header's values come before claim_image_name, because claiming can move the
// day's counter on and saves the data record. The position comes back unchanged on every path, so
// a failure shows only in its message.
Position cmd_wthd(Position p) {
  const int cam = camera::current.number;
  uint8_t* header = camera::current.header;
  camera::MISC snapshot = camera::header_misc(header);
  const camera::CAM_EXP snapshot_exp = camera::header_exp(header);
  if (snapshot.image_size == 0 || snapshot.ems_handle == 0) {
    interp::report_msg(interp::kError, "No image available to write for this camera.\n");
    return p;
  }
  const ExposureKind* kind = exposure_kind(snapshot.exp_type);
  if (!kind) {
    interp::report_msg(interp::kError,
                       "ERROR: Exposure type %d is not 1 to 6 (see 'type'); no file written.\n",
                       snapshot.exp_type);
    return p;
  }
  const int filter = snapshot.filter_wheel;
  // A kind that counts per camera only is let through at any wheel position, since neither its
  // counter nor its directory depends on the filter.
  if (kind->by_filter && filter >= kFilterCount) {
    interp::report_msg(interp::kError,
                       "ERROR: Filter position %d is not 0 to 4; no file written.\n", filter);
    return p;
  }
  const int seconds = exposure_seconds(snapshot.exp_scale, snapshot_exp.exposure);
  std::optional<ClaimedName> file =
      claim_image_name(*kind, cam, filter, snapshot.exp_date.day, seconds);
  if (!file) return p;
  // The number must be in the header buffer before write_image_file sends that buffer to disk;
  // snapshot is a copy, so changing it alone would not reach the file.
  snapshot.file_seq = static_cast<int16_t>(file->sequence);
  camera::set_header_misc(header, snapshot);

  camera::MISC& misc = *camera::current.misc;
  misc.pixel_min = 32767;
  misc.pixel_max = 0;
  page_frame = ems_page_frame();
  if (page_frame.is_null()) {
    interp::report_msg(interp::kError, "Unable to locate EMS page frame. Unable to proceed.\n");
    return p;
  }
  const PageSource source = page_source(snapshot, snapshot_exp);
  if (!interp::is_qxb()) platform::con_printf("Writing %s\n", file->path.c_str());
  make_directories(station::directories.image, image_directory(*kind, cam, filter));
  ImageSummary summary(snapshot_exp.sbin, snapshot_exp.pbin, uint32_t(snapshot.image_size),
                       converter_ceiling(camera::header_sys(header)));
  // After a failure the last file and the filed image stay as they were. The counter for an image
  // taken today has already moved on, so the next try gets a later number.
  if (!write_image_file(file->path, header, source.handle, source.pages, misc, &summary)) return p;

  // The mean is read from EMS again, after the file is complete, so a failed mapping costs only
  // the quick-look line.
  if (!interp::is_qxb() && station::settings.qlook[cam]) {
    std::optional<uint32_t> mean =
        centre_mean(snapshot.ems_handle, snapshot_exp.sbin, snapshot_exp.pbin);
    if (mean) {
      append_quick_look_line(station::settings.quick_look_path,
                             quick_look_line(cam, filter, seconds, snapshot.exp_time, *mean));
    } else {
      interp::report_msg(interp::kError, "Could not map EMS page; no quick look line.\n");
    }
  }
  if (camera::cur_compress) {
    compress_image_file(file->path);
  } else if (station::command_log_is_open()) {
    char line[80];
    std::snprintf(line, sizeof line, "Wrote file %s %ld bytes\n", file->name.c_str(),
                  static_cast<long>(FileLength(file->path)));
    station::command_log_append(line);
  }
  // This changes only the records in memory; save_data_record must follow to put the path on disk.
  set_last_file(cam, file->path);
  save_data_record();
  // This comes last because it calls the hook, which then runs after the file and data record are
  // dealt with.
  note_filed(cam, *kind, *file, snapshot, snapshot_exp, summary);
  return p;
}

}  // namespace image
