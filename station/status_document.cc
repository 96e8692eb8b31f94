// The status document, member by member.
#include "station/status_document.h"

#include <cstdio>
#include <cstring>
#include <iterator>
#include <string_view>

#include "afb/link_health.h"
#include "astro/ephemeris.h"
#include "camera/cameras.h"
#include "camera/readout_outcome.h"
#include "image/filed_image.h"
#include "image/image_names.h"
#include "interp/program.h"
#include "platform/json_writer.h"
#include "station/disk_figures.h"
#include "station/sample_history.h"
#include "station/site.h"
#include "station/station_settings.h"
#include "station/temperature_log.h"

namespace station {

namespace {

using platform::JsonWriter;

// Turns the station's records into the text of the status document. status_document owns one
// JsonWriter and passes it down through the helpers, which append their members as they are
// called, so the order of calls is the order of members. A helper closes the objects and arrays it
// opens. What the caller alone knows comes in StatusFacts; the rest is read from the global
// records, with the sun and moon worked out for the same instant. Machine times go out in UT,
// station_clock excepted.
constexpr double kTenths = 10;  // the records hold temperatures and voltages in tenths

// A record's text field up to its first zero byte.
template <size_t N>
std::string_view field_text(const char (&field)[N]) {
  // A field filled to its last byte has no zero, so the search stops at N and the view is all N
  // characters. It points into the record and holds no copy.
  return std::string_view(field, strnlen(field, N));
}

// The temperature channels under the names a reader knows them by, in the record's order.
struct Channel {
  const char* name;
  // A pointer to member, so that one table serves each camera's record: m.*c.stats picks the
  // channel out of the record at hand.
  camera::TempStats camera::MISC::*stats;
};
constexpr Channel kChannels[] = {{"ccd", &camera::MISC::tcf},
                                 {"internal", &camera::MISC::tei},
                                 {"external", &camera::MISC::tee},
                                 {"dome", &camera::MISC::td},
                                 {"wheel", &camera::MISC::tfw}};

// Writes only a value, so the caller must have written the key just before; the null keeps that
// key from standing without a value.
void optional_time(JsonWriter& j, const std::optional<platform::MicroTime>& t) {
  if (t) {
    j.value(ut_text(*t));
  } else {
    j.null();
  }
}

// Tenths of a unit as the unit, or null when there is no value.
void tenths(JsonWriter& j, bool known, int16_t value) {
  if (known) {
    // kTenths is a double, so the tenth survives the division: -305 gives -30.5, where integer
    // division would give -30.
    j.fixed(value / kTenths, 1);
  } else {
    j.null();
  }
}

void temperatures(JsonWriter& j, const camera::MISC& m) {
  // The current reading counts as known once the sample history holds anything, a test shared by
  // the cameras. The extremes go by the channel's own count instead, so min and max can be null
  // beside a current value.
  const bool sampled = history_count > 0;
  j.key("temperatures").begin_object();
  for (const Channel& c : kChannels) {
    const camera::TempStats& s = m.*c.stats;
    j.key(c.name).begin_object();
    tenths(j.key("current"), sampled, s.current);
    tenths(j.key("min"), s.count > 0, s.min);
    tenths(j.key("max"), s.count > 0, s.max);
    j.key("samples").value(int64_t{s.count}).end_object();
  }
  j.end_object();
}

// The voltages are passed as known, so unlike the temperatures they go out as numbers even before
// the first sample; 49 tenths reads 4.9. heater, fan and ac_power follow after the object is
// closed and so are members of the camera itself.
void supplies(JsonWriter& j, const camera::MISC& m) {
  j.key("supplies").begin_object();
  tenths(j.key("plus5"), true, m.plus5);
  tenths(j.key("plus15"), true, m.plus15);
  tenths(j.key("minus15"), true, m.minus15);
  j.end_object();
  j.key("heater").value(int64_t{m.heater});
  j.key("fan").value(int64_t{m.fan});
  j.key("ac_power").value(int64_t{m.ACpower});
}

void last_image(JsonWriter& j, int c) {
  j.key("last_image");
  const std::optional<image::FiledImage>& filed = image::last_filed_image(c);
  // With no filed image the member is still written, as null, so that a camera object has the same
  // members either way.
  if (!filed) {
    j.null();
    return;
  }
  const image::ExposureKind* kind = image::exposure_kind(filed->type);
  j.begin_object();
  j.key("file").value(filed->tree_path);
  j.key("filed").value(ut_text(filed->filed_at));
  // The start is held as a date and a time record, not as a machine time, so ut_of makes UT
  // seconds of it where filed_at goes through ut_text.
  j.key("start").value(iso_ut(ut_of(filed->date, filed->time)));
  j.key("type").value(kind ? kind->description : "unknown");
  j.key("filter").value(int64_t{filed->filter});
  j.key("exposure").value(filed->exposure_seconds);
  j.key("centre_mean").value(int64_t{filed->centre_mean});
  j.key("saturated_fraction").fixed(filed->saturated_fraction, 6);
  j.end_object();
}

void board(JsonWriter& j, int c, const camera::MISC& m) {
  const afb::LinkHealth& link = afb::link_health(c);
  j.key("board").begin_object();
  j.key("port").value(int64_t{m.afb_port});
  j.key("afb_id").value(int64_t{m.afb_id});
  j.key("last_answer");
  optional_time(j, link.last_answer);
  j.key("silent_in_row").value(int64_t{link.silent_in_row});
  j.end_object();
}

void controller(JsonWriter& j, int c) {
  const camera::LastReadout& last = camera::last_readout(c);
  char base[8];
  // JSON has no hexadecimal numbers, so the base goes out as text without a prefix: 0x2A0 would
  // read "2A0".
  std::snprintf(base, sizeof base, "%X", camera::kAt200Base[c]);
  j.key("controller").begin_object();
  j.key("base").value(base);
  j.key("last_readout").value(camera::outcome_name(last.outcome));
  j.key("last_readout_at");
  optional_time(j, last.at);
  j.end_object();
}

void camera_status(JsonWriter& j, int c) {
  const camera::MISC& m = camera::camera_slots[c].misc;
  j.begin_object();
  j.key("camera").value(int64_t{c});
  j.key("enabled").value(camera::camera_enabled(c));
  j.key("filter").begin_object();
  j.key("position").value(int64_t{m.filter_wheel});
  j.key("name").value(field_text(m.filter_name));
  j.end_object();
  temperatures(j, m);
  supplies(j, m);
  last_image(j, c);
  board(j, c, m);
  controller(j, c);
  j.end_object();
}

// Without a site there is no sky to work out, so site, sun and moon are each written as null and a
// reader finds the three members in either case. `now` must be UT seconds, not machine time.
void site_and_sky(JsonWriter& j, astro::UtSeconds now) {
  j.key("site");
  if (!site.known) {
    j.null();
    j.key("sun").null();
    j.key("moon").null();
    return;
  }
  j.begin_object();
  j.key("latitude").value(site.place.latitude);
  j.key("longitude").value(site.place.longitude);
  j.key("elevation").value(site.place.elevation);
  j.key("utc_offset").value(site.utc_offset);
  j.end_object();
  const astro::Horizontal sun = astro::sun_position(site.place, now);
  const astro::Horizontal moon = astro::moon_position(site.place, now);
  j.key("sun").begin_object();
  j.key("altitude").fixed(sun.altitude, 2).key("azimuth").fixed(sun.azimuth, 2);
  j.end_object();
  j.key("moon").begin_object();
  j.key("altitude").fixed(moon.altitude, 2).key("azimuth").fixed(moon.azimuth, 2);
  j.key("illumination").fixed(astro::moon_illumination(now), 3);
  j.end_object();
}

void alarms(JsonWriter& j, const std::vector<Alarm>& on) {
  j.key("alarms").begin_array();
  for (const Alarm& a : on) {
    j.begin_object();
    j.key("kind").value(alarm_name(a.kind));
    j.key("camera");
    // The subject depends on the kind: for an unwritable log it is the log's number, which must
    // not show up as a camera; otherwise it is the camera, with a negative value for none.
    if (a.kind == AlarmKind::kLogUnwritable || a.subject < 0) {
      j.null();
    } else {
      j.value(int64_t{a.subject});
    }
    if (a.kind == AlarmKind::kLogUnwritable)
      j.key("log").value(a.subject == 0 ? "command" : "temperature");
    j.key("since").value(iso_ut(a.since));
    j.key("text").value(a.text);
    j.end_object();
  }
  j.end_array();
}

}  // namespace

// Drops the fraction of a second, then takes off the offset: with the clock seven hours behind UT
// the offset is -25200, so 12:00:00 on the clock becomes 19:00:00.
astro::UtSeconds ut_seconds(platform::MicroTime t) {
  return t / platform::kMicrosPerSecond - utc_offset_seconds();
}

std::string ut_text(platform::MicroTime t) { return iso_ut(ut_seconds(t)); }

// Adds the Z without converting anything, so the argument must already be UT: 1774059119 gives
// "2026-03-21T02:11:59Z".
std::string iso_ut(astro::UtSeconds t) {
  const platform::CivilTime c = platform::to_civil(t * platform::kMicrosPerSecond);
  char text[32];
  std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02dZ", c.year, c.month, c.day, c.hour,
                c.minute, c.second);
  return text;
}

std::string status_document(const StatusFacts& facts) {
  JsonWriter j;
  const platform::CivilTime clock = platform::to_civil(facts.now);
  char station_clock[24];
  std::snprintf(station_clock, sizeof station_clock, "%04d-%02d-%02d %02d:%02d:%02d", clock.year,
                clock.month, clock.day, clock.hour, clock.minute, clock.second);
  const DiskFigures& disk = disk_figures();
  j.begin_object();
  j.key("format").value("qx-status").key("version").value(int64_t{kStatusVersion});
  j.key("program").value(interp::is_qxb() ? "qxb" : "qx");
  j.key("state").value(facts.running ? "running" : "stopped");
  j.key("written").value(ut_text(facts.now));
  // The clock as it reads, with no offset taken off and no Z, for comparison with `written`, the
  // same instant in UT.
  j.key("station_clock").value(station_clock);
  j.key("started").value(ut_text(facts.started));
  j.key("station").begin_object();
  // The location stands for the whole station but is read from the first camera's slot, whether or
  // not that camera is enabled.
  j.key("location").value(field_text(camera::camera_slots[0].misc.location));
  j.end_object();
  site_and_sky(j, ut_seconds(facts.now));
  j.key("disk").begin_object();
  j.key("free_mb").value(int64_t(disk.free_mb)).key("total_mb").value(int64_t(disk.total_mb));
  j.end_object();
  j.key("temperature_log").value(temperature_log_on());
  j.key("sampling_interval").value(int64_t{settings.sampling_interval});
  j.key("status_interval").value(int64_t{settings.status_interval});
  j.key("cameras").begin_array();
  // A disabled camera gets its entry too, so the place in the array is the camera number.
  for (int c = 0; c < camera::kCameraCount; ++c) camera_status(j, c);
  j.end_array();
  alarms(j, facts.alarms);
  j.key("clock_steps").begin_object();
  j.key("count").value(facts.clock_steps);
  j.key("last");
  if (facts.last_step) {
    j.begin_object().key("at").value(ut_text(facts.last_step->at));
    j.key("seconds").value(facts.last_step->seconds).end_object();
  } else {
    j.null();
  }
  j.end_object();
  j.end_object();
  return j.text() + "\n";
}

}  // namespace station
