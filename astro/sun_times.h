// When the sun crosses an altitude at a site: the instant a wait for dusk ends, and a
// night's dusk and dawn, with the answers "never" of the midsummer and the polar night.
#pragma once

#include <optional>

#include "astro/ephemeris.h"

namespace astro {

// The first whole second at or after `from`, and within `within` seconds of it, at which
// the sun stands at or below `angle` degrees (dip == true) or above it (dip == false);
// nullopt when there is none.
std::optional<UtSeconds> next_sun_crossing(const Site& site, double angle, bool dip, UtSeconds from,
                                           int64_t within);

// The night that follows `noon`, within the 24 hours after it: `dusk` when the sun goes
// down to `angle`, `dawn` when it next rises above it. No dusk when the sun stays above
// all the while (midsummer) or is already down at noon (then `dark_at_noon`); no dawn
// when it does not rise again before the next noon (polar night).
struct Night {
  std::optional<UtSeconds> dusk;
  std::optional<UtSeconds> dawn;
  bool dark_at_noon = false;
};
Night night_after(const Site& site, double angle, UtSeconds noon);

}  // namespace astro
