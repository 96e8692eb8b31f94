// Image and alarm events from two documents.
#include "qxweb/status_events.h"

#include <algorithm>
#include <cctype>

namespace qxweb {

namespace {

using nlohmann::json;

// Derives events by comparing two status documents. Members are looked up through a helper that
// answers a shared JSON null for an absent name or a non-object, so incomplete documents simply
// yield fewer events. Images are compared camera by camera at the same index; alarms go through
// one routine called twice with the documents swapped, once for starts and once for ends.
const json& member(const json& object, const char* name) {
  static const json kNull;
  return object.is_object() && object.contains(name) ? object[name] : kNull;
}

// An alarm is the same alarm while its kind, subject and start are.
std::string alarm_key(const json& alarm) {
  // An absent member dumps as null, and strings keep their quotes, so neighbouring values do not
  // run together.
  return member(alarm, "kind").dump() + member(alarm, "camera").dump() +
         member(alarm, "log").dump() + member(alarm, "since").dump();
}

bool has_alarm(const json& alarms, const std::string& key) {
  // With no earlier document nothing is found here, so all alarms of the first one start.
  if (!alarms.is_array()) return false;
  return std::any_of(alarms.begin(), alarms.end(),
                     [&](const json& a) { return alarm_key(a) == key; });
}

void changed_alarms(const json& from, const json& to, const char* event, StatusEvents& out) {
  if (!to.is_array()) return;
  for (const json& alarm : to) {
    if (!alarm.is_object() || has_alarm(from, alarm_key(alarm))) continue;
    json e = alarm;
    e["event"] = event;
    out.alarms.push_back(std::move(e));
  }
}

}  // namespace

StatusEvents events_between(const json& before, const json& after) {
  StatusEvents out;
  const json& cameras = member(after, "cameras");
  if (!before.is_null() && cameras.is_array()) {
    for (size_t n = 0; n < cameras.size(); ++n) {
      const json& now = member(cameras[n], "last_image");
      const json& earlier_cameras = member(before, "cameras");
      // The two arms make this a temporary copy, kept alive by the reference. A camera the earlier
      // document lacks compares as null, so its image is new.
      const json& was = earlier_cameras.is_array() && n < earlier_cameras.size()
                            ? member(earlier_cameras[n], "last_image")
                            : json();
      if (!now.is_object() || now == was) continue;
      json e = now;
      e["camera"] = n;
      out.images.push_back(std::move(e));
    }
  }
  changed_alarms(member(before, "alarms"), member(after, "alarms"), "start", out);
  changed_alarms(member(after, "alarms"), member(before, "alarms"), "end", out);
  return out;
}

std::string station_name(const json& status, const std::string& fallback) {
  const json& station = member(status, "station");
  const json& location = member(station, "location");
  std::string name;
  if (location.is_string()) {
    for (char c : location.get<std::string>()) {
      const auto u = static_cast<unsigned char>(c);
      const bool keep = std::isalnum(u) || c == '-' || c == '_';
      if (keep) {
        name += static_cast<char>(std::tolower(u));
      } else if (!name.empty() && name.back() != '-') {
        // A run of other characters gives one '-', and none at the front: " Kiruna / #1 +E "
        // becomes "kiruna-1-e-", whose last '-' is removed below.
        name += '-';
      }
    }
  }
  while (!name.empty() && name.back() == '-') name.pop_back();
  return name.empty() ? fallback : name;
}

}  // namespace qxweb
