// Storage of the station settings.
#include "station/station_settings.h"

namespace station {

StationSettings settings;

void reset_station_settings() { settings = StationSettings{}; }

}  // namespace station
