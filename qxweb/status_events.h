// What changed between two status documents, as the events qxweb publishes: each camera's
// new last image, and each alarm that started or ended.
#pragma once

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

namespace qxweb {

struct StatusEvents {
  std::vector<nlohmann::json> images;  // {"camera": N, and the last_image members}
  std::vector<nlohmann::json> alarms;  // {"event": "start" or "end", and the alarm's members}
};

// `before` null: the first document (its alarms start; its images are not new).
StatusEvents events_between(const nlohmann::json& before, const nlohmann::json& after);

// The station's name for topics: the location text with everything but letters, digits,
// '-' and '_' made '-' ("north ridge" gives "north-ridge"); `fallback` when none is left.
std::string station_name(const nlohmann::json& status, const std::string& fallback);

}  // namespace qxweb
