// The stations a fleet view has seen on the broker: each one's latest status document
// and whether it is online (its publisher's state topic, "offline" being its will).
// Thread-safe.
#pragma once

#include <map>
#include <mutex>
#include <nlohmann/json.hpp>
#include <string>

namespace qxweb {

class FleetBook {
 public:
  // A message on "qx/NAME/status" or "qx/NAME/state"; others are ignored.
  void take(const std::string& topic, const std::string& payload);
  // {"stations": [{"name", "online", "status"}...]}, by name.
  nlohmann::json summary() const;
  size_t size() const;

 private:
  struct Station {
    nlohmann::json status;
    bool online = false;
  };
  mutable std::mutex mutex_;
  std::map<std::string, Station> stations_;
};

}  // namespace qxweb
