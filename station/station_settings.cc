// Storage of the station settings.
#include "station/station_settings.h"

namespace station {

StationSettings settings;

}  // namespace station
