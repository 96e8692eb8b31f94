// The site and station clock that nights, the sun and the moon and the FITS headers need:
// read from a startup file (`--startup FILE`, by default the station's QX_START.DAT in
// QX_FILES when there is one) or given as `--site LAT,LON[,ELEV]` with `--utc-offset
// HOURS`, in the startup file's own syntax, ranges and messages.
#pragma once

#include <optional>
#include <string>

#include "station/site.h"

namespace qxfile {

struct SiteOptions {
  std::string startup;  // empty: the station's default startup file, when it exists
  std::string site;     // "LAT,LON[,ELEV]"; replaces the startup file's site
  std::optional<double> utc_offset;
};

// No site known is no error (`known` false, the clock on UT); a startup file named that
// cannot be read, or a bad value, is: none then, with `error` set.
std::optional<station::SiteRecord> choose_site(const SiteOptions& options, std::string* error);

// The startup file the station reads by default.
std::string default_startup_file();

}  // namespace qxfile
