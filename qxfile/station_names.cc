// Exposure types, exposure time and date, and the station's image file names.
#include "qxfile/station_names.h"

#include <cctype>

#include "qxfile/text.h"

namespace qxfile {

namespace {

constexpr ExposureType kExposureTypes[] = {
    {1, 'A', "Auroral", "LIGHT", true},     {2, 'G', "Airglow", "LIGHT", true},
    {3, 'B', "Bias", "BIAS", false},        {4, 'C', "Calibration", "LIGHT", true},
    {5, 'D', "Dark current", "DARK", true}, {6, 'F', "Flat field", "FLAT", true},
};
static_assert(std::size(kExposureTypes) == 6 && kExposureTypes[5].code == 6);

const ExposureType* type_of_letter(char letter) {
  for (const ExposureType& t : kExposureTypes)
    if (t.letter == std::toupper(static_cast<unsigned char>(letter))) return &t;
  return nullptr;
}

bool is_leap(int year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

int days_in_month(int year, int month) {
  static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return month == 2 && is_leap(year) ? 29 : kDays[month - 1];
}

// Days since 1970-01-01 of a civil date (proleptic Gregorian).
int64_t days_from_civil(int64_t y, unsigned m, unsigned d) {
  y -= m <= 2;
  int64_t era = (y >= 0 ? y : y - 399) / 400;
  unsigned yoe = static_cast<unsigned>(y - era * 400);
  unsigned doy = (153 * (m > 2 ? m - 3 : m + 9) + 2) / 5 + d - 1;
  unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + int64_t(doe) - 719468;
}

struct Civil {
  int year, month, day;
};
Civil civil_from_days(int64_t z) {
  z += 719468;
  int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  unsigned doe = static_cast<unsigned>(z - era * 146097);
  unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  unsigned mp = (5 * doy + 2) / 153;
  unsigned d = doy - (153 * mp + 2) / 5 + 1;
  unsigned m = mp < 10 ? mp + 3 : mp - 9;
  return {int(int64_t(yoe) + era * 400 + (m <= 2)), int(m), int(d)};
}

std::string moved_first_letter(std::string_view name, int by) {
  std::string moved(name);
  if (!moved.empty()) moved[0] = static_cast<char>(moved[0] + by);
  return moved;
}

}  // namespace

const ExposureType* exposure_type(uint8_t code) {
  for (const ExposureType& t : kExposureTypes)
    if (t.code == code) return &t;
  return nullptr;
}

std::optional<double> exposure_seconds(const HeaderRecords& r) {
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
  if (d.year < 1900 || d.year > 9999 || d.month < 1 || d.month > 12 || d.day < 1 ||
      d.day > days_in_month(d.year, d.month))
    return std::nullopt;
  if (t.hour > 23 || t.minute > 59 || t.second > 59 || t.hundredths > 99) return std::nullopt;
  int64_t days = days_from_civil(d.year, d.month, d.day);
  return (days * 86400 + station::seconds_of_day(t)) * 100 + t.hundredths;
}

std::optional<std::string> exposure_start_iso(const camera::MISC& misc) {
  std::optional<int64_t> start = exposure_start(misc);
  if (!start) return std::nullopt;
  return iso_time(*start);
}

std::string iso_time(int64_t hundredths) {
  int64_t seconds = hundredths / 100;
  int64_t days = seconds / 86400;
  if (seconds % 86400 < 0) --days;
  int64_t in_day = seconds - days * 86400;
  Civil c = civil_from_days(days);
  return strprintf("%04d-%02d-%02dT%02d:%02d:%02d.%02d", c.year, c.month, c.day, int(in_day / 3600),
                   int(in_day / 60 % 60), int(in_day % 60), int(hundredths - seconds * 100));
}

NameKind name_kind(std::string_view file_name) {
  if (!has_image_name_pattern(file_name)) return NameKind::kOther;
  if (type_of_letter(file_name[0])) return NameKind::kRaw;
  if (type_of_letter(static_cast<char>(file_name[0] - kCompressedLetterShift)))
    return NameKind::kCompressed;
  return NameKind::kOther;
}

std::string compressed_name(std::string_view raw) {
  return name_kind(raw) == NameKind::kRaw ? moved_first_letter(raw, kCompressedLetterShift)
                                          : std::string(raw);
}

std::string raw_name(std::string_view compressed) {
  return name_kind(compressed) == NameKind::kCompressed
             ? moved_first_letter(compressed, -kCompressedLetterShift)
             : std::string(compressed);
}

bool has_image_name_pattern(std::string_view name) {
  auto digits = [&](size_t from, size_t count) {
    if (name.size() < from + count) return false;
    for (size_t i = from; i < from + count; ++i)
      if (!std::isdigit(static_cast<unsigned char>(name[i]))) return false;
    return true;
  };
  return name.size() >= 12 && std::isalpha(static_cast<unsigned char>(name[0])) && digits(1, 7) &&
         name[8] == '.' && digits(9, name.size() - 9);
}

}  // namespace qxfile
