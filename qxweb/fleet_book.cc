// The fleet's stations.
#include "qxweb/fleet_book.h"

namespace qxweb {

// Keeps one record per station under a mutex that take, summary and size all lock. take splits the
// topic at its first and last slash, so qx/north/state sets north's online flag. Either kind of
// message can create a station, so its status may still be null in the summary.
void FleetBook::take(const std::string& topic, const std::string& payload) {
  // qx/NAME/status or qx/NAME/state
  const size_t first = topic.find('/');
  const size_t last = topic.rfind('/');
  if (first == std::string::npos || last == first) return;
  const std::string name = topic.substr(first + 1, last - first - 1);
  const std::string leaf = topic.substr(last + 1);
  std::lock_guard lock(mutex_);
  if (leaf == "status") {
    // The false argument turns off exceptions: a malformed payload comes back discarded and the
    // earlier status stays.
    nlohmann::json status = nlohmann::json::parse(payload, nullptr, false);
    if (status.is_discarded()) return;
    stations_[name].status = std::move(status);
  } else if (leaf == "state") {
    stations_[name].online = payload == "online";
  }
}

nlohmann::json FleetBook::summary() const {
  std::lock_guard lock(mutex_);
  nlohmann::json list = nlohmann::json::array();
  for (const auto& [name, station] : stations_)
    list.push_back({{"name", name}, {"online", station.online}, {"status", station.status}});
  return {{"stations", list}};
}

size_t FleetBook::size() const {
  std::lock_guard lock(mutex_);
  return stations_.size();
}

}  // namespace qxweb
