// What the station's header values mean: exposure types, the exposure time in seconds,
// the exposure's date and time, and the names the station gives its image files (raw, and
// LZW-compressed with the first letter moved up). Type letters, the letter shift and the
// calendar are the station's own (image/image_names.h, platform/clock.h).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "qxfile/station_image.h"

namespace qxfile {

struct ExposureType {
  uint8_t code;          // exp_type
  const char* name;      // the station's name of the type
  const char* imagetyp;  // the FITS image type
  bool integrates;       // false for bias frames, which run no exposure
};

// nullptr for a code the station does not file under a type.
const ExposureType* exposure_type(uint8_t code);

// The exposure time in seconds (exposure in exp_scale units); none for an unknown scale.
std::optional<double> exposure_seconds(const HeaderRecords& records);

// The exposure's start as hundredths of a second since 1970-01-01 00:00 on the station's
// clock; none when exp_date or exp_time is not a real date and time.
std::optional<int64_t> exposure_start(const camera::MISC& misc);
// The same as ISO 8601 text, "2026-03-15T21:30:05.27".
std::optional<std::string> exposure_start_iso(const camera::MISC& misc);
// Hundredths since 1970 back to "2026-03-15T21:30:05.27".
std::string iso_time(int64_t hundredths);

enum class NameKind { kRaw, kCompressed, kOther };
// Whether a file name (without directories) of the station's pattern is that of a raw
// image (first letter of an exposure type) or of a compressed one (that letter moved up
// by image::kCompressedLetterShift); kOther for any other name. Letter case does not matter.
NameKind name_kind(std::string_view file_name);
// The other form's name; the name itself for kOther.
std::string compressed_name(std::string_view raw_name);
std::string raw_name(std::string_view compressed_name);
// True for the station's pattern "%c%2d%d%d%3d.%3d" with blanks as zeros (and longer
// sequence numbers), whatever the letter.
bool has_image_name_pattern(std::string_view file_name);

}  // namespace qxfile
