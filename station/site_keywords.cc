// Reading the site's keyword values from the startup file's words.
#include "station/site_keywords.h"

#include "station/startup_keywords.h"

namespace station {

namespace {

// Parses the site keywords from a stream of startup words. Latitude, longitude and clock offset go
// through decimal_value, which fetches a word, converts it, checks it against an inclusive range
// and stores it only when all of that succeeds. The elevation is optional, so its absence is found
// only by reading one word too far; that word goes back to the caller in SiteValues.
constexpr double kLowestElevation = -500;   // metres: the shores of the Dead Sea
constexpr double kHighestElevation = 9000;  // above the highest summit

struct Range {
  double low, high;
  const char* message;
};
constexpr Range kLatitude{-90, 90, "ERROR: Latitude must be -90 thru 90\n"};
constexpr Range kLongitude{-180, 180, "ERROR: Longitude must be -180 thru 180\n"};
constexpr Range kElevation{kLowestElevation, kHighestElevation,
                           "ERROR: Elevation must be -500 thru 9000 metres\n"};
constexpr Range kUtcOffsetHours{-14, 14, "ERROR: UTC offset must be -14 thru 14 hours\n"};

// The next word as a decimal value within `range`; "" or the message.
std::string decimal_value(StartupWords& words, const char* keyword, const std::string& path,
                          const Range& range, double* value) {
  std::string word;
  if (!words.next(word)) return missing_value_message(keyword, path);
  std::optional<double> v = decimal_number(word);
  if (!v) return not_decimal_message(word, path);
  if (*v < range.low || *v > range.high) return range.message;
  *value = *v;
  return "";
}

}  // namespace

SiteValues read_site_values(StartupWords& words, const std::string& path, SiteRecord& into) {
  SiteValues v;
  v.error = decimal_value(words, "site", path, kLatitude, &into.place.latitude);
  if (v.error.empty())
    v.error = decimal_value(words, "site", path, kLongitude, &into.place.longitude);
  if (!v.error.empty()) return v;
  // Set before the optional word is looked at, so a second -site without an elevation does not
  // inherit the one from the first.
  into.place.elevation = 0;
  into.known = true;
  std::string word;
  if (!words.next(word)) return v;
  std::optional<double> elevation = decimal_number(word);
  if (!elevation) {
    // Not a number, so it belongs to the caller: in "-site -33.9 -70.5 -interval 5 50" this hands
    // back "-interval".
    v.next = word;
  } else if (*elevation < kElevation.low || *elevation > kElevation.high) {
    v.error = kElevation.message;
  } else {
    into.place.elevation = *elevation;
  }
  return v;
}

std::string read_utc_offset(StartupWords& words, const std::string& path, SiteRecord& into) {
  return decimal_value(words, kKeywords[kUtcOffset], path, kUtcOffsetHours, &into.utc_offset);
}

std::optional<SiteRecord> site_of_startup_file(StartupWords& words, const std::string& path,
                                               std::string* error) {
  // A file without -site still returns a record, with known false; an empty result is kept for bad
  // values.
  SiteRecord found;
  std::string word;
  bool have_word = words.next(word);
  while (have_word) {
    const int k = keyword_of_word(word);
    if (k == kSite) {
      SiteValues v = read_site_values(words, path, found);
      *error = v.error;
      if (!error->empty()) return std::nullopt;
      if (v.next) {
        // Skips the read at the foot of the loop, which would otherwise lose the word handed back.
        word = *v.next;
        continue;
      }
    } else if (k == kUtcOffset) {
      *error = read_utc_offset(words, path, found);
      if (!error->empty()) return std::nullopt;
    }
    have_word = words.next(word);
  }
  return found;
}

}  // namespace station
