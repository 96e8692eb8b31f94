// The pages qxweb serves, HTML with their style and script inside (the station has no
// network beyond its own, so nothing is fetched from elsewhere).
#pragma once

#include <string>

namespace qxweb {

// The station's dashboard: both cameras' latest images, the screen, tonight's keogram and
// temperature chart, disk, sun and moon, the alarms; it follows the status events.
const std::string& station_page();
// Every station seen on the broker, with its latest status and alarms.
const std::string& fleet_page();

}  // namespace qxweb
