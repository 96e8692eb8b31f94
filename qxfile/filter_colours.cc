// Filter names to colour channels.
#include "qxfile/filter_colours.h"

#include <cctype>
#include <cmath>
#include <cstdlib>

namespace qxfile {

namespace {

// Turns a filter name into channel 0, 1 or 2, either by comparing it with three given names,
// ignoring case, or by reading a wavelength from its digits. colour_of_filter chooses by map[0]
// alone: parse_colour_map lets no empty name through, so a parsed map goes by name and a default
// one by wavelength.
constexpr double kLines[3] = {630.0, 557.7, 427.8};  // nm
constexpr double kTolerance = 1.0;                   // nm

std::string lower(std::string s) {
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

}  // namespace

std::optional<ColourMap> parse_colour_map(const std::string& text, std::string* error) {
  ColourMap map;
  size_t at = 0;
  for (int k = 0; k < 3; ++k) {
    size_t comma = text.find(',', at);
    map[k] = text.substr(at, comma == std::string::npos ? std::string::npos : comma - at);
    // A comma must follow the first two names and none the third: "a,b" fails at k = 1 and
    // "a,b,c,d" at k = 2.
    if (map[k].empty() || (k < 2 && comma == std::string::npos) ||
        (k == 2 && comma != std::string::npos)) {
      *error =
          "--rgb " + text + ": three filter names are wanted, red, green and blue (6300,5577,4278)";
      return std::nullopt;
    }
    at = comma + 1;
  }
  return map;
}

std::optional<double> filter_wavelength(const std::string& name) {
  size_t digit = name.find_first_of("0123456789");
  if (digit == std::string::npos) return std::nullopt;
  double value = std::strtod(name.c_str() + digit, nullptr);
  size_t digits = name.find_first_not_of("0123456789", digit);
  if (digits == std::string::npos) digits = name.size();
  // The digit count stops at a decimal point but strtod reads past it: "630.0" has three digits
  // and stays 630, while "OI6300" has four and becomes 630.
  if (digits - digit >= 4 && value >= 1000) value /= 10;  // angstroms
  return value;
}

std::optional<int> colour_of_filter(const std::string& name, const ColourMap& map) {
  if (!map[0].empty()) {
    for (int k = 0; k < 3; ++k)
      if (lower(map[k]) == lower(name)) return k;
    return std::nullopt;
  }
  std::optional<double> nm = filter_wavelength(name);
  if (!nm) return std::nullopt;
  for (int k = 0; k < 3; ++k)
    if (std::fabs(*nm - kLines[k]) <= kTolerance) return k;
  return std::nullopt;
}

}  // namespace qxfile
