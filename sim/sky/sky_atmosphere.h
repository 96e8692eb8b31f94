// The air between the sky's light and the lens, and the Sun: how long a sight line runs
// through a thin emitting layer (the brightening of airglow towards the horizon) and through
// absorbing air, where it meets a layer, and how bright the twilight is.
#pragma once

#include "sim/sky/fisheye.h"

namespace sim {

constexpr double kEarthRadiusKm = 6371.0;

// Air mass along a sight line (1 at the zenith, about 38 at the horizon).
double airmass(double elevation);
// Path through a thin layer at `altitude_km` relative to the vertical path (van Rhijn).
double layer_slant_factor(double elevation, double altitude_km);
// Ground distance from the station to the point below where a sight line of `elevation`
// reaches `altitude_km`.
double layer_ground_distance_km(double elevation, double altitude_km);

// Where the Sun stands at `local_seconds` (local time since 1970). The scene keeps one day
// of the dark season whatever the date, so every simulated night is an observing night:
// sunset near 16:30, dark from about 19:00 to 05:00.
SkyDirection sun_direction(double local_seconds);
// Brightness of the zenith sky lit by the Sun at `sun_elevation`, relative to the clear
// night sky's airglow (negligible once the Sun is 18 degrees down).
double twilight_ratio(double sun_elevation);

}  // namespace sim
