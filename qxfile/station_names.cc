// Exposure types, exposure time and date, and the station's image file names.
#include "qxfile/station_names.h"

#include <cctype>

#include "image/image_names.h"
#include "platform/clock.h"
#include "qxfile/text.h"

namespace qxfile {

namespace {

// Indexed by exp_type - 1, in the station's order of exposure types.
constexpr ExposureType kExposureTypes[] = {
    {1, "Auroral", "LIGHT", true},     {2, "Airglow", "LIGHT", true},
    {3, "Bias", "BIAS", false},        {4, "Calibration", "LIGHT", true},
    {5, "Dark current", "DARK", true}, {6, "Flat field", "FLAT", true},
};
// exposure_type checks codes against the station's count, so a shorter table would be read past
// its end.
static_assert(std::size(kExposureTypes) == image::kExposureTypeCount);
// Lookup goes by position, so an entry out of order would give the wrong type; this stops the
// build instead.
static_assert([] {
  for (size_t i = 0; i < std::size(kExposureTypes); ++i)
    if (kExposureTypes[i].code != i + 1) return false;
  return true;
}());

// 10000 microseconds.
constexpr platform::MicroTime kMicrosPerHundredth = platform::kMicrosPerSecond / 100;

// A negative `by` moves the letter back down.
std::string moved_first_letter(std::string_view name, int by) {
  std::string moved(name);
  if (!moved.empty()) moved[0] = static_cast<char>(moved[0] + by);
  return moved;
}

}  // namespace

const ExposureType* exposure_type(uint8_t code) {
  // Code 0 has to be caught before the subtraction, which would index in front of the table.
  return code >= 1 && code <= image::kExposureTypeCount ? &kExposureTypes[code - 1] : nullptr;
}

std::optional<double> exposure_seconds(const HeaderRecords& r) {
  // The scale is the unit in milliseconds: an exposure of 1500 at scale 1 is 1.5 s, and 2 at scale
  // 60000 is 120 s.
  switch (r.misc.exp_scale) {
    case 1:
      return r.exp.exposure / 1000.0;
    case 1000:
      return double(r.exp.exposure);
    case 60000:
      return r.exp.exposure * 60.0;
    default:
      return std::nullopt;
  }
}

std::optional<int64_t> exposure_start(const camera::MISC& misc) {
  const station::DateRecord& d = misc.exp_date;
  const station::TimeRecord& t = misc.exp_time;
  // Hundredths are checked here because the calendar call below is not given them.
  if (d.year < 1900 || d.year > 9999 || t.hundredths > 99) return std::nullopt;
  std::optional<platform::MicroTime> at =
      platform::from_civil_checked(d.year, d.month, d.day, t.hour, t.minute, t.second);
  if (!at) return std::nullopt;
  // The converted time is in whole seconds, so the division is exact; 5 s and 27 hundredths add up
  // to 527.
  return *at / kMicrosPerHundredth + t.hundredths;
}

std::optional<std::string> exposure_start_iso(const camera::MISC& misc) {
  std::optional<int64_t> start = exposure_start(misc);
  if (!start) return std::nullopt;
  return iso_time(*start);
}

std::string iso_time(int64_t hundredths) {
  platform::CivilTime c = platform::to_civil(hundredths * kMicrosPerHundredth);
  return strprintf("%04d-%02d-%02dT%02d:%02d:%02d.%02d", c.year, c.month, c.day, c.hour, c.minute,
                   c.second, c.hundredths);
}

NameKind name_kind(std::string_view file_name) {
  // The pattern check also guarantees that there is a first letter to look at.
  if (!has_image_name_pattern(file_name)) return NameKind::kOther;
  if (image::exposure_kind_of_letter(file_name[0])) return NameKind::kRaw;
  // Undoes the shift and asks whether an exposure letter results; the unshifted letter has been
  // tried first, so raw wins.
  char raw_letter = static_cast<char>(file_name[0] - image::kCompressedLetterShift);
  if (image::exposure_kind_of_letter(raw_letter)) return NameKind::kCompressed;
  return NameKind::kOther;
}

std::string compressed_name(std::string_view raw) {
  // Names of any other kind come back unchanged, so a compressed name is not shifted again.
  return name_kind(raw) == NameKind::kRaw ? moved_first_letter(raw, image::kCompressedLetterShift)
                                          : std::string(raw);
}

std::string raw_name(std::string_view compressed) {
  return name_kind(compressed) == NameKind::kCompressed
             ? moved_first_letter(compressed, -image::kCompressedLetterShift)
             : std::string(compressed);
}

bool has_image_name_pattern(std::string_view name) {
  auto digits = [&](size_t from, size_t count) {
    // A name that is too short fails here instead of being read past its end.
    if (name.size() < from + count) return false;
    for (size_t i = from; i < from + count; ++i)
      if (!std::isdigit(static_cast<unsigned char>(name[i]))) return false;
    return true;
  };
  // The length test must come first, or size() - 9 could wrap around. Twelve characters are a
  // letter, seven digits, the dot and three digits, as in "A1502030.000"; "A1502030.1000" passes
  // too.
  return name.size() >= 12 && std::isalpha(static_cast<unsigned char>(name[0])) && digits(1, 7) &&
         name[8] == '.' && digits(9, name.size() - 9);
}

}  // namespace qxfile
