// Sky settings of the simulated station and the scene they configure.
#include "sim/sky/sky_config.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <iterator>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace sim {

namespace {

// Indexed by wheel position. Both wheels start from this row, and configure_sky falls back to it
// for each absent filter key, so a program that never configures the sky sees the same filters as
// one with no keys.
constexpr FilterBand kDefaultWheel[kFilterPositions] = {
    FilterBand::kClear, FilterBand::kGreen, FilterBand::kRed, FilterBand::kBlue, FilterBand::kDark};

struct SkyConfig {
  SkyOptions options;
  FilterBand wheels[2][kFilterPositions];
  std::unique_ptr<SkyScene> scene;  // built on first use; kept while the options stay
};

// The state is made on the first call, so sky() and filter_band() work even when configure_sky has
// not run.
SkyConfig& config() {
  static SkyConfig c = [] {
    SkyConfig fresh;
    // The band arrays have no initial values of their own, so they are filled before the object is
    // returned.
    for (auto& wheel : fresh.wheels)
      std::copy(std::begin(kDefaultWheel), std::end(kDefaultWheel), wheel);
    return fresh;
  }();
  return c;
}

// Decimal numbers separated by blanks ("69.65 18.96 100"); nullopt when any is not one.
std::optional<std::vector<double>> decimals(const std::string& text) {
  // Blank text yields an empty list, not nullopt, so callers must check the size as well.
  std::vector<double> values;
  std::istringstream words(text);
  for (std::string word; words >> word;) {
    char* end = nullptr;
    double v = std::strtod(word.c_str(), &end);
    // The whole word has to be used up: "78,1" stops at the comma and is refused. The finite check
    // turns away "inf", "nan" and numbers too large for a double.
    if (end == word.c_str() || *end != '\0' || !std::isfinite(v)) return std::nullopt;
    values.push_back(v);
  }
  return values;
}

// sky.site = LAT LON [ELEVATION] and sky.utc_offset = HOURS: where the sky is.
std::optional<SkyPlace> read_place(platform::Settings& settings) {
  std::optional<std::vector<double>> offset = decimals(settings.get_string("sky.utc_offset", "0"));
  // The order matters: front() may only be read once the list is known to exist and to hold one
  // value.
  if (!offset || offset->size() != 1 || std::fabs(offset->front()) > 14) {
    settings.reject("sky.utc_offset", "hours from -14 to 14 expected");
    // Carrying on with 0 lets the site still be read and checked, so a bad offset does not hide a
    // bad site.
    offset = std::vector<double>{0};
  }
  // Without a site the offset is dropped, but it has been checked by then, so a bad one is
  // reported either way.
  if (!settings.has("sky.site")) return std::nullopt;
  std::optional<std::vector<double>> v = decimals(settings.get_string("sky.site", ""));
  if (!v || v->size() < 2 || v->size() > 3 || std::fabs((*v)[0]) > 90 || std::fabs((*v)[1]) > 180) {
    settings.reject("sky.site",
                    "LATITUDE LONGITUDE [ELEVATION] expected (degrees north and east, metres)");
    return std::nullopt;
  }
  return SkyPlace{astro::Site{(*v)[0], (*v)[1], v->size() == 3 ? (*v)[2] : 0.0}, offset->front()};
}

std::vector<std::string> band_names() {
  std::vector<std::string> names;
  // Names go in enum order because configure_sky casts the chosen index straight back to
  // FilterBand.
  for (int b = 0; b < kFilterBandCount; ++b)
    names.emplace_back(filter_band_name(static_cast<FilterBand>(b)));
  return names;
}

}  // namespace

void configure_sky(platform::Settings& settings) {
  SkyConfig& c = config();
  SkyOptions options;
  options.seed = static_cast<uint64_t>(
      settings.get_int("sky.seed", static_cast<int64_t>(kDefaultSkySeed), 0, 0xFFFFFFFF));
  options.aurora = settings.get_int("sky.aurora", 1, 0, 1) == 1;
  options.place = read_place(settings);
  // The comparison needs the old options, so it comes before they are overwritten. Equal options
  // keep the scene already built; a change destroys it, and with it the target of any reference
  // sky() gave out earlier. Filter changes leave the scene alone, as the band is passed with each
  // render.
  if (!(options == c.options)) c.scene.reset();
  c.options = options;
  std::vector<std::string> names = band_names();
  for (int camera = 0; camera < 2; ++camera) {
    for (int position = 0; position < kFilterPositions; ++position) {
      std::string key = "sky.filter." + std::to_string(camera) + "." + std::to_string(position);
      int band = settings.get_choice(key, static_cast<int>(kDefaultWheel[position]), names);
      c.wheels[camera][position] = static_cast<FilterBand>(band);
    }
  }
}

const SkyScene& sky() {
  SkyConfig& c = config();
  if (!c.scene) c.scene = std::make_unique<SkyScene>(c.options);
  return *c.scene;
}

FilterBand filter_band(int camera, int position) {
  // This comes before the array access, so -1 for a turning wheel yields darkness and never
  // becomes an index.
  if (position < 0 || position >= kFilterPositions) return FilterBand::kDark;
  return config().wheels[camera & 1][position];
}

void render_camera_sky(platform::MicroTime t, int camera, int filter_position, float* rate) {
  sky().render(t, filter_band(camera, filter_position), camera, rate);
}

}  // namespace sim
