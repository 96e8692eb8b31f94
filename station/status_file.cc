// Status file: schedule, alarms, atomic replacement, failure notes.
#include "station/status_file.h"

#include <algorithm>
#include <optional>

#include "afb/link_health.h"
#include "astro/ephemeris.h"
#include "camera/cameras.h"
#include "camera/readout_outcome.h"
#include "image/filed_image.h"
#include "platform/dos.h"
#include "platform/dos_file.h"
#include "platform/machine_time.h"
#include "station/alarms.h"
#include "station/command_log.h"
#include "station/directories.h"
#include "station/disk_figures.h"
#include "station/sample_history.h"
#include "station/site.h"
#include "station/station_settings.h"
#include "station/status_document.h"
#include "station/temperature_log.h"

namespace station {

namespace {

// Keeps a status document on disk in step with the station, through one shared record that holds
// the path, the alarm book and the write schedule. Start-up fills the record and hooks the writer
// to image filing; each idle pass then judges the alarms from freshly gathered inputs and writes
// if they changed, a clock step is pending or the interval has run out. An empty path turns passes
// and writes off, before the start and after the stop. Alarms are judged before each document is
// made, because it lists those active.
constexpr char kDefaultName[] = "QX_STATUS.JSON";
constexpr platform::MicroTime kMicrosPerMinute = 60 * platform::kMicrosPerSecond;
constexpr double kTenths = 10;

struct StatusFile {
  std::string path;  // DOS path; empty: not written
  platform::MicroTime started = 0;
  AlarmBook alarms;
  uint32_t last_pass = 0;
  uint32_t next_write = 0;  // while the temperature log is off
  bool failing = false;     // the latest write failed
  bool due = false;         // write at the next pass
  int64_t clock_steps = 0;
  std::optional<platform::ClockStep> last_step;
  // The sun's altitude for the image alarm, worked out once a minute.
  int64_t sun_minute = -1;
  std::optional<double> sun_altitude;
};
StatusFile g_status;

// Empty without a site or with the image alarm off. Otherwise the first call in a clock minute
// computes the altitude and later ones reuse it: 12:00:05 and 12:00:50 share one value.
std::optional<double> sun_altitude(platform::MicroTime now) {
  if (!site.known || settings.alarms.image_minutes <= 0) return std::nullopt;
  const int64_t minute = now / kMicrosPerMinute;
  if (minute != g_status.sun_minute) {
    g_status.sun_minute = minute;
    g_status.sun_altitude = astro::sun_position(site.place, ut_seconds(now)).altitude;
  }
  return g_status.sun_altitude;
}

AlarmInputs alarm_inputs() {
  const platform::MicroTime now = platform::wall_time();
  AlarmInputs in;
  in.now = ut_seconds(now);
  in.started = ut_seconds(g_status.started);
  for (int c = 0; c < camera::kCameraCount; ++c) {
    AlarmInputs::Camera& cam = in.cameras[c];
    cam.enabled = camera::camera_enabled(c);
    cam.silent_in_row = afb::link_health(c).silent_in_row;
    const camera::ReadoutOutcome outcome = camera::last_readout(c).outcome;
    if (camera::readout_failed(outcome)) cam.failed_readout = camera::outcome_name(outcome);
    // Left unset until the history holds a sample. The reading is in tenths of a degree, and the
    // double divisor keeps the fraction: -215 gives -21.5.
    if (history_count > 0) cam.ccd_degrees = camera::camera_slots[c].misc.tcf.current / kTenths;
    if (const auto& filed = image::last_filed_image(c))
      in.last_image = std::max(in.last_image.value_or(0), ut_seconds(filed->filed_at));
  }
  if (disk_figures_measured()) in.free_mb = disk_figures().free_mb;
  in.sun_altitude = sun_altitude(now);
  in.log_failing[0] = command_log_failing();
  in.log_failing[1] = temperature_log_failing();
  return in;
}

bool judge_alarms() { return g_status.alarms.update(alarm_inputs(), settings.alarms); }

// One line in the command log when writes start failing, one when they work again.
void note_outcome(bool written) {
  // A success after a success, or a failure after a failure, is no change, so a long run of
  // failures logs a single line.
  if (written != g_status.failing) return;
  g_status.failing = !written;
  const std::string line = written ? "Status file " + g_status.path + " written again"
                                   : "Status file " + g_status.path + " not written (disk full ?)";
  command_log_line(line.c_str());
}

void write_document(bool running) {
  StatusFacts facts;
  facts.now = platform::wall_time();
  facts.started = g_status.started;
  facts.running = running;
  facts.alarms = g_status.alarms.active();
  facts.clock_steps = g_status.clock_steps;
  facts.last_step = g_status.last_step;
  const std::string document = status_document(facts);
  auto file = platform::DosFile::open(g_status.path, platform::FileMode::kReplace, false);
  // The commit is reached only after a complete write; a failed open or a short write counts as a
  // failure and leaves the new file uncommitted.
  note_outcome(file && file->write(document) == document.size() && file->commit());
  // Cleared after a failed write too, so the next attempt waits for the next ordinary reason to
  // write.
  g_status.due = false;
}

}  // namespace

void start_status_file() {
  g_status = StatusFile{};
  const std::optional<std::string> named = platform::dos_getenv("QX_STATUS");
  g_status.path = named && !named->empty() ? *named : directories.log + kDefaultName;
  g_status.started = platform::wall_time();
  image::set_image_filed_hook(write_status_file);
}

void status_file_pass(uint32_t now) {
  if (g_status.path.empty()) return;
  // The seconds of the day restart at 0, so a next write set late in the evening, such as 86450,
  // would otherwise never be reached.
  if (now < g_status.last_pass) g_status.next_write = 0;  // midnight
  g_status.last_pass = now;
  // The alarms are judged first because || would skip them whenever a write is already due.
  bool write = judge_alarms() || g_status.due;
  if (!temperature_log_on() && now > g_status.next_write) {
    g_status.next_write = now + settings.status_interval;
    write = true;
  }
  if (write) write_document(true);
}

void write_status_file() {
  if (g_status.path.empty()) return;
  judge_alarms();
  write_document(true);
}

void stop_status_file() {
  if (g_status.path.empty()) return;
  judge_alarms();
  write_document(false);
  // Cleared only after the last write, which still needs the path.
  g_status.path.clear();
  image::set_image_filed_hook(nullptr);
}

void note_clock_step(const platform::ClockStep& step) {
  // The times the alarms count from move onto the new clock with it.
  g_status.started += step.size;
  g_status.alarms.shift(step.seconds);
  image::shift_filed_times(step.size);
  // A step of less than a minute could otherwise keep the altitude of the old time.
  g_status.sun_minute = -1;
  ++g_status.clock_steps;
  g_status.last_step = step;
  g_status.due = true;
}

const std::string& status_file_path() { return g_status.path; }

}  // namespace station
