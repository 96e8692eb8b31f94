// The alarm conditions and their start times.
#include "station/alarms.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <iterator>
#include <utility>

namespace station {

namespace {

// In the order of AlarmKind.
constexpr const char* kNames[] = {"board_silent", "readout_failed", "ccd_warm",
                                  "disk_low",     "no_images",      "log_unwritable"};
// A kind added without a name would make alarm_name() read past the table; this stops the build
// instead.
static_assert(std::size(kNames) == kAlarmKinds);

// Alarms of the whole station sit on subject 0 and show none.
bool per_subject(AlarmKind kind) {
  return kind != AlarmKind::kDiskLow && kind != AlarmKind::kNoImages;
}

constexpr int kSecondsPerMinute = 60;

std::string text(const char* format, ...) __attribute__((format(printf, 1, 2)));
std::string text(const char* format, ...) {
  // Longer texts are cut to 159 characters, as vsnprintf keeps room for the terminator.
  char buffer[160];
  va_list args;
  va_start(args, format);
  std::vsnprintf(buffer, sizeof buffer, format, args);
  va_end(args);
  return buffer;
}

}  // namespace

const char* alarm_name(AlarmKind kind) { return kNames[static_cast<int>(kind)]; }

// Each condition goes through set(), which keeps the start time while the alarm lasts and reports
// only a start or an end. The results are joined with |= and not ||, which would skip the
// remaining conditions after the first change.
bool AlarmBook::update(const AlarmInputs& in, const AlarmThresholds& limits) {
  bool changed = false;
  for (int c = 0; c < kSubjects; ++c) {
    const AlarmInputs::Camera& cam = in.cameras[c];
    const bool silent =
        cam.enabled && limits.board_exchanges > 0 && cam.silent_in_row >= limits.board_exchanges;
    // The text is built inside set() and only while the condition holds, which lets the later
    // lambdas dereference optional inputs that their conditions have already tested.
    changed |= set(AlarmKind::kBoardSilent, c, silent, in.now, [&] {
      return text("camera %d: the board has not answered %d exchanges in a row", c,
                  cam.silent_in_row);
    });
    const bool failed = cam.enabled && cam.failed_readout;
    changed |= set(AlarmKind::kReadoutFailed, c, failed, in.now, [&] {
      return text("camera %d: the last readout failed (%s)", c, cam.failed_readout);
    });
    // A limit of 0 minutes turns the alarm off. With 30, it can start from 1800 seconds after the
    // station's start.
    const bool late = limits.ccd_minutes > 0 &&
                      in.now - in.started >= int64_t{limits.ccd_minutes} * kSecondsPerMinute;
    const bool warm =
        cam.enabled && late && cam.ccd_degrees && *cam.ccd_degrees >= limits.ccd_degrees;
    changed |= set(AlarmKind::kCcdWarm, c, warm, in.now, [&] {
      return text("camera %d: CCD at %.1f C, not below %d C %d minutes after start", c,
                  *cam.ccd_degrees, limits.ccd_degrees, limits.ccd_minutes);
    });
  }
  // The limit is tested for being positive first, since a negative one would become huge as an
  // unsigned number.
  const bool low = limits.disk_mb > 0 && in.free_mb && *in.free_mb < uint64_t(limits.disk_mb);
  changed |= set(AlarmKind::kDiskLow, 0, low, in.now, [&] {
    return text("%llu MB free, below %d MB", static_cast<unsigned long long>(*in.free_mb),
                limits.disk_mb);
  });

  // Dark since the sun went below the altitude, or since the start when it already was.
  const bool dark = in.sun_altitude && *in.sun_altitude < limits.sun_degrees;
  if (!dark) {
    dark_since_.reset();
  } else if (!dark_since_) {
    dark_since_ = std::max(in.now, in.started);
  }
  // Counts from the later of nightfall and the last image: dark since 18:00 with the last image at
  // 17:00 gives 20 minutes at 18:20, not 80. When it is not dark and no image exists, the count is
  // 0.
  astro::UtSeconds quiet_since = dark_since_.value_or(in.now);
  if (in.last_image) quiet_since = std::max(quiet_since, *in.last_image);
  // Whole minutes only: 29 minutes 59 seconds counts as 29.
  const int64_t quiet_minutes = (in.now - quiet_since) / kSecondsPerMinute;
  const bool quiet = dark && limits.image_minutes > 0 && quiet_minutes >= limits.image_minutes;
  changed |= set(AlarmKind::kNoImages, 0, quiet, in.now, [&] {
    return text("no image filed for %lld minutes while the sun is at %.1f degrees (below %d)",
                static_cast<long long>(quiet_minutes), *in.sun_altitude, limits.sun_degrees);
  });

  constexpr const char* kLogs[] = {"command", "temperature"};
  for (int log = 0; log < kSubjects; ++log) {
    const bool failing = in.log_failing[log];
    changed |= set(AlarmKind::kLogUnwritable, log, failing, in.now,
                   [&] { return text("the %s log cannot be written", kLogs[log]); });
  }
  return changed;
}

void AlarmBook::shift(astro::UtSeconds seconds) {
  // Slots that are off move too, which does no harm because set() overwrites the time when an
  // alarm starts. After a step of 3600, a start at 1000 becomes 4600 and its age is unchanged.
  for (auto& subjects : slots_)
    for (Slot& slot : subjects) slot.since += seconds;
  if (dark_since_) *dark_since_ += seconds;
}

std::vector<Alarm> AlarmBook::active() const {
  std::vector<Alarm> on;
  for (int k = 0; k < kAlarmKinds; ++k) {
    const auto kind = static_cast<AlarmKind>(k);
    for (int s = 0; s < kSubjects; ++s) {
      const Slot& slot = slots_[k][s];
      // The text is that of the latest update, while the time is that of the alarm's start.
      if (slot.on) on.push_back(Alarm{kind, per_subject(kind) ? s : -1, slot.since, slot.text});
    }
  }
  return on;
}

}  // namespace station
