// The alarm conditions of the station's status file, each with the time it started: a
// board that has left N exchanges in a row unanswered, a readout that failed, the CCD not
// below a set temperature some minutes after start, free disk below a floor, no image
// filed for N minutes while the sun is below a set altitude, a log that cannot be
// written. Judged from the station's records; nothing here acts on the station.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "astro/ephemeris.h"
#include "station/station_settings.h"

namespace station {

enum class AlarmKind {
  kBoardSilent,
  kReadoutFailed,
  kCcdWarm,
  kDiskLow,
  kNoImages,
  kLogUnwritable
};
constexpr int kAlarmKinds = 6;
// "board_silent", "readout_failed", "ccd_warm", "disk_low", "no_images", "log_unwritable".
const char* alarm_name(AlarmKind kind);

// What the conditions are judged on.
struct AlarmInputs {
  astro::UtSeconds now = 0;
  astro::UtSeconds started = 0;  // the station's start
  struct Camera {
    bool enabled = false;
    int silent_in_row = 0;                 // board exchanges without an answer
    const char* failed_readout = nullptr;  // the outcome of a failed last readout
    std::optional<double> ccd_degrees;     // latest CCD (tcf) sample, once sampled
  } cameras[2];
  std::optional<uint64_t> free_mb;             // once measured
  std::optional<double> sun_altitude;          // with a site
  std::optional<astro::UtSeconds> last_image;  // latest file of either camera
  bool log_failing[2] = {false, false};        // command log, temperature log
};

struct Alarm {
  AlarmKind kind;
  int subject;  // the camera, the log (0 command, 1 temperature), or -1
  astro::UtSeconds since;
  std::string text;
};

class AlarmBook {
 public:
  // Judges every condition on `in`; true when an alarm started or ended.
  bool update(const AlarmInputs& in, const AlarmThresholds& limits);
  // The alarms now on, in the order of AlarmKind and subject.
  std::vector<Alarm> active() const;
  // The host clock stepped by `seconds`: the times kept move with it onto the new clock,
  // so the minutes counted are those that passed (the inputs' times must move likewise).
  void shift(astro::UtSeconds seconds);

 private:
  struct Slot {
    bool on = false;
    astro::UtSeconds since = 0;
    std::string text;
  };
  static constexpr int kSubjects = 2;
  // Sets one condition; true when it changed. The conditions are judged at every pass of
  // the idle routine, so `make_text` (the condition's text) is called only while it holds;
  // an ended condition shows no text.
  template <typename MakeText>
  bool set(AlarmKind kind, int subject, bool on, astro::UtSeconds now, MakeText make_text) {
    Slot& slot = slots_[static_cast<int>(kind)][subject];
    const bool changed = slot.on != on;
    if (changed) slot.since = now;
    slot.on = on;
    if (on) {
      slot.text = make_text();
    } else if (changed) {
      slot.text.clear();
    }
    return changed;
  }

  Slot slots_[kAlarmKinds][kSubjects];
  std::optional<astro::UtSeconds> dark_since_;  // the sun below the image alarm's altitude
};

}  // namespace station
