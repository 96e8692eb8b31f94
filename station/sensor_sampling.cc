// Sensor sampling, temperature-log records and the graphics status line.
#include "station/sensor_sampling.h"

#include <cstring>
#include <iterator>

#include "afb/afb_commands.h"
#include "camera/cameras.h"
#include "interp/parser.h"
#include "interp/program.h"
#include "interp/report.h"
#include "station/date_time.h"
#include "station/sample_history.h"
#include "station/station_settings.h"
#include "station/temperature_log.h"

namespace station {

namespace {

using Query = interp::Position (*)(interp::Position);

// Both tables hold the same twelve queries; only the places of tfw, tee and tcf differ. A query
// added to one belongs in the other, too.
constexpr Query kQxQueries[] = {afb::cmd_camid,  afb::cmd_tfw,    afb::cmd_tei,
                                afb::cmd_td,     afb::cmd_tee,    afb::cmd_tcf,
                                afb::cmd_heater, afb::cmd_fstat,  afb::cmd_acpower,
                                afb::cmd_plus5,  afb::cmd_plus15, afb::cmd_minus15};
constexpr Query kQxbQueries[] = {afb::cmd_camid,  afb::cmd_tee,    afb::cmd_tei,
                                 afb::cmd_td,     afb::cmd_tcf,    afb::cmd_tfw,
                                 afb::cmd_heater, afb::cmd_fstat,  afb::cmd_acpower,
                                 afb::cmd_plus5,  afb::cmd_plus15, afb::cmd_minus15};
// sample_camera picks a table with a conditional expression. Arrays of unequal length would decay
// to pointers there, and a range-for cannot walk a pointer.
static_assert(std::size(kQxQueries) == std::size(kQxbQueries));

// The queries get no arguments, so the camera is chosen by selecting it first; the caller's
// selection is put back at the end.
void sample_camera(int c) {
  int remembered = camera::current.number;
  camera::select_camera(c);
  interp::quiet_errors = settings.stop[c];
  for (Query q : interp::is_qxb() ? kQxbQueries : kQxQueries) q(interp::kNoArguments);
  const camera::MISC& m = camera::camera_slots[c].misc;
  sample_history[c][history_index] = TemperatureSample{m.tei.current, m.tee.current, m.td.current,
                                                       m.tcf.current, m.tfw.current, time_now};
  camera::select_camera(remembered);
}

}  // namespace

// Index and count advance once per pass, not per camera, so one slot number means the same pass in
// both rings. A disabled camera's slot keeps what it held before.
void sample_sensors() {
  for (int c = 0; c < camera::kCameraCount; ++c)
    if (camera::camera_enabled(c)) sample_camera(c);
  if (history_count < kHistoryMaxCount) ++history_count;
  // The index runs from 0 to 277 and then wraps: after 301 passes from 0 it stands at 23, while
  // the count has stayed at 277.
  history_index = static_cast<int16_t>(history_index == kHistorySlots - 1 ? 0 : history_index + 1);
  interp::quiet_errors = 0;
}

void write_temperature_records() {
  for (int c = 0; c < camera::kCameraCount; ++c) {
    if (!camera::camera_enabled(c)) continue;
    camera::MISC& m = camera::camera_slots[c].misc;
    // The record's exposure date and time are borrowed for the log's time stamp and put back
    // below, also when the write fails.
    const DateRecord kept_date = m.exp_date;
    const TimeRecord kept_time = m.exp_time;
    m.exp_date = date_now;
    m.exp_time = time_now;
    static_assert(sizeof m == kTemperatureRecordBytes);
    if (!temperature_log_write(&m))
      interp::report_msg(interp::kError, "ERROR: Unable to write temperature log\n");
    m.exp_date = kept_date;
    m.exp_time = kept_time;
  }
  temperature_log_commit();
  // The statistics (bytes 4 to 63) start anew for the next status interval.
  for (auto& slot : camera::camera_slots)
    std::memset(reinterpret_cast<uint8_t*>(&slot.misc) + 4, 0, 60);
}

}  // namespace station
