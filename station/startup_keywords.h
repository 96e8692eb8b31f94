// The startup file's keyword tables, in the station's order (a keyword is named by any
// prefix of it, the first in the table winning), and what their values look like: the
// decimal numbers of the site's keywords and the messages of values missing or malformed.
#pragma once

#include <cstddef>
#include <iterator>
#include <optional>
#include <string>
#include <string_view>

namespace station {

// The site, the clock's offset and the alarm thresholds come after the station's own
// keywords, so that every word and prefix before them ("-s" is stop, "-a" afb) means what
// it always meant.
enum Keyword {
  kTemperatureLog,
  kLog,
  kQlook,
  kDisplay,
  kInterval,
  kLocation,
  kCamera,
  kAfb,
  kStop,
  kSite,
  kUtcOffset,
  kAlarmBoard,
  kAlarmCcd,
  kAlarmDisk,
  kAlarmImages
};
inline constexpr const char* kKeywords[] = {
    "temperature_log", "log",         "qlook",     "display",    "interval",
    "location",        "camera",      "afb",       "stop",       "site",
    "utc_offset",      "alarm_board", "alarm_ccd", "alarm_disk", "alarm_images"};
static_assert(std::size(kKeywords) == kAlarmImages + 1);

enum CameraKeyword { kFilter, kLens, kAzimuth, kOperator };
inline constexpr const char* kCameraKeywords[] = {"filter", "lens", "azimuth", "operator"};
static_assert(std::size(kCameraKeywords) == kOperator + 1);

enum AfbKeyword { kTei, kTee, kTd, kTcf, kTfw, kPlus5, kPlus15, kMinus15 };
inline constexpr const char* kAfbKeywords[] = {"tei", "tee",   "td",     "tcf",
                                               "tfw", "plus5", "plus15", "minus15"};
static_assert(std::size(kAfbKeywords) == kMinus15 + 1);

// Index of the first keyword of which `text` is a non-empty prefix, or -1.
template <size_t N>
int match_keyword(std::string_view text, const char* const (&table)[N]) {
  if (text.empty()) return -1;
  for (size_t i = 0; i < N; ++i)
    if (std::string_view(table[i]).starts_with(text)) return static_cast<int>(i);
  return -1;
}

// The keyword a word names ("-si" the site), or -1 for a word that names none.
int keyword_of_word(const std::string& word);

// A decimal number: digits with an optional sign and decimal point ("-33.9", "16", ".5").
std::optional<double> decimal_number(const std::string& word);

// "ERROR: Value expected after '-KEYWORD' at the end of startup file 'PATH'\n".
std::string missing_value_message(const char* keyword, const std::string& path);
// "ERROR: Decimal value expected, not 'WORD', in startup file 'PATH'\n".
std::string not_decimal_message(const std::string& word, const std::string& path);

}  // namespace station
