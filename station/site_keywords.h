// The site's startup-file keywords: `-site LAT LON [ELEVATION]` in decimal degrees north
// and east and metres (the elevation taken when the word after the longitude is a number)
// and `-utc_offset HOURS`, with their ranges and messages. The station's reader takes them
// here, and so do the data tools that want a startup file's site without a station.
#pragma once

#include <optional>
#include <string>

#include "station/site.h"
#include "station/startup_words.h"

namespace station {

// `error`: empty when the values were good, else the startup file's message (naming
// `path`). `next`: the word read after the values when it is no elevation, the word the
// reader goes on with.
struct SiteValues {
  std::string error;
  std::optional<std::string> next;
};
// The values after -site, into `site`.
SiteValues read_site_values(StartupWords& words, const std::string& path, SiteRecord& into);
// The value after -utc_offset, into `site`; "" or the message.
std::string read_utc_offset(StartupWords& words, const std::string& path, SiteRecord& into);

// The site and clock offset of a whole startup file, every other word passed over (no
// start-up step runs); none with the startup file's message in `error` on a bad value.
std::optional<SiteRecord> site_of_startup_file(StartupWords& words, const std::string& path,
                                               std::string* error);

}  // namespace station
