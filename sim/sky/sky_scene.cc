// Composes the sky for one exposure: per-pixel sight-line geometry (computed once per
// camera), then airglow, twilight, Milky Way and aurora per pixel, the stars on top.
#include "sim/sky/sky_scene.h"

#include <algorithm>
#include <cmath>

#include "sim/sky/aurora.h"
#include "sim/sky/aurora_image.h"
#include "sim/sky/emission_map.h"
#include "sim/sky/sky_atmosphere.h"
#include "sim/sky/sky_noise.h"

namespace sim {

namespace {

constexpr double kStarRateAtMagnitude0 = 1.5e4;  // e-/s of a magnitude 0 star, no filter
constexpr double kMilkyWayRate = 25.0;           // e-/s per pixel on its spine, no filter
constexpr double kClearNightRate = 120.0;        // zenith night sky without filter, e-/s
constexpr float kLensScatter = 0.002f;           // of the mean sky light, outside the circle
constexpr double kFullMoonDiscRate = 5e6;  // e-/s per pixel of the full moon's disc, no filter
constexpr double kAirglowHalfExtentKm = 1300.0;  // the airglow map's grid
constexpr int kAirglowGrid = 96;

// Magnitudes per air mass of a band as the exponent's factor per air mass.
float extinction_exponent(const BandResponse& r) {
  return static_cast<float>(r.extinction * 0.4 * std::log(10.0));
}

// Where a sight line meets the mesosphere's airglow layer and the diffuse aurora's.
float mesosphere_north(const SightLine& s) {
  return s.aurora.north_at_0 + s.aurora.north_per_km * kMesosphereKm;
}
float mesosphere_east(const SightLine& s) {
  return s.aurora.east_at_0 + s.aurora.east_per_km * kMesosphereKm;
}
float diffuse_north(const SightLine& s) {
  return s.aurora.north_at_0 + s.aurora.north_per_km * kDiffuseAltitudeKm;
}
float diffuse_east(const SightLine& s) {
  return s.aurora.east_at_0 + s.aurora.east_per_km * kDiffuseAltitudeKm;
}

// The night sky's airglow level and its slow gravity waves over the mesosphere.
EmissionMap airglow_map(uint64_t seed, double t) {
  auto night = static_cast<int64_t>(std::floor(t / 86400.0 - 0.5));
  double direction = 2 * kPi * sky_random(seed, night, 30);
  double wavelength = 120.0 + 120.0 * sky_random(seed, night, 31);
  double period = 600.0 + 900.0 * sky_random(seed, night, 32);
  double level = 0.8 + 0.4 * fractal_noise(seed ^ 0xA16, t / 7200.0, 2);
  double cd = std::cos(direction), sd = std::sin(direction);
  EmissionMap map(kAirglowHalfExtentKm, kAirglowGrid);
  map.fill([&](double north, double east) {
    double phase = (north * cd + east * sd) / wavelength - t / period;
    double waves = 0.05 * std::sin(2 * kPi * phase);
    double patches =
        0.15 * (value_noise(seed ^ 0xA17, north / 400.0, east / 400.0 + t / 5000.0) - 0.5);
    return static_cast<float>(level * (1.0 + waves + patches));
  });
  return map;
}

// Twilight: the whole sky lifted, more towards the horizon and most on the Sun's side.
float twilight_shape(float up, float cos_from_sun) {
  float low = 1.0f - up;
  return 0.8f + 0.6f * low + 2.0f * low * fast_exp((cos_from_sun - 1.0f) / 0.15f);
}

// Moonlight: the sky lifted evenly, and an aureole around the moon a few degrees wide.
float moonlight_shape(float cos_from_moon) {
  return 0.7f + 6.0f * fast_exp((cos_from_moon - 1.0f) / 0.004f);
}

}  // namespace

SkyScene::SkyScene(const SkyOptions& options) : options_(options), stars_(options.seed) {}

SkyScene::~SkyScene() = default;

const CameraSightLines& SkyScene::sight_lines(int camera) const {
  auto& lines = lines_[camera & 1];
  if (!lines) lines = std::make_unique<CameraSightLines>(build_sight_lines(camera_lens(camera)));
  return *lines;
}

const SkyScene::CameraFrameGeometry& SkyScene::frame_geometry(int camera) const {
  auto& geometry = geometry_[camera & 1];
  if (geometry) return *geometry;
  geometry = std::make_unique<CameraFrameGeometry>();
  const EmissionMap airglow(kAirglowHalfExtentKm, kAirglowGrid);
  const AuroraFrame aurora;  // its maps' grids
  for (const SightLine& s : sight_lines(camera).lines) {
    geometry->airglow.push_back(airglow.locate(mesosphere_north(s), mesosphere_east(s)));
    geometry->diffuse_green.push_back(
        aurora.diffuse_green.locate(diffuse_north(s), diffuse_east(s)));
    geometry->red.push_back(aurora.red.locate(s.red_north, s.red_east));
  }
  return *geometry;
}

const std::vector<float>& SkyScene::extinction(int camera, FilterBand band) const {
  std::vector<float>& factors = geometry_[camera & 1]->extinction[static_cast<int>(band)];
  if (factors.empty()) {
    const float exponent = extinction_exponent(band_response(band));
    for (const SightLine& s : sight_lines(camera).lines)
      factors.push_back(fast_exp(-exponent * s.airmass));
  }
  return factors;
}

void SkyScene::render(platform::MicroTime t, FilterBand band, int camera, float* rate) const {
  std::fill(rate, rate + kCcdPixels, 0.0f);
  const BandResponse& r = band_response(band);
  if (band == FilterBand::kDark) return;
  double seconds = static_cast<double>(t) / platform::kMicrosPerSecond;
  const std::vector<SightLine>& lines = sight_lines(camera).lines;
  const CameraFrameGeometry& geometry = frame_geometry(camera);
  const std::vector<float>& passed = extinction(camera, band);

  const SkyLights lights = sky_lights(options_.place, seconds);
  SkyVector sun = to_vector(lights.sun);
  auto twilight =
      static_cast<float>(r.twilight_share * kClearNightRate * twilight_ratio(lights.sun.elevation));
  // Moonlight is sunlight: it passes each filter as twilight does.
  SkyVector moon = lights.moon ? to_vector(lights.moon->direction) : SkyVector{0, 0, -1};
  auto moonlight = static_cast<float>(
      lights.moon ? r.twilight_share * kClearNightRate * moonlight_ratio(*lights.moon) : 0);
  auto moon_disc =
      static_cast<float>(lights.moon && lights.moon->direction.elevation > -kMoonDiscRadius
                             ? r.twilight_share * kFullMoonDiscRate * lights.moon->lit
                             : 0);
  const auto cos_disc = static_cast<float>(std::cos(kMoonDiscRadius));
  const StarFrame stars = star_frame(options_.place, seconds);
  SkyVector galaxy_pole = StarField::galactic_pole(stars);
  auto galaxy_north = static_cast<float>(galaxy_pole.north);
  auto galaxy_east = static_cast<float>(galaxy_pole.east);
  auto galaxy_up = static_cast<float>(galaxy_pole.up);
  auto milky_way = static_cast<float>(r.star_share * kMilkyWayRate);
  EmissionMap airglow = airglow_map(options_.seed, seconds);
  auto airglow_zenith = static_cast<float>(r.airglow_zenith);
  bool thermosphere = r.airglow_layer == AirglowLayer::kThermosphere;
  auto per_green = static_cast<float>(r.per_green_kr);
  auto per_red = static_cast<float>(r.per_red_kr);
  std::unique_ptr<AuroraFrame> aurora;
  AuroraImage arcs;
  if (options_.aurora) {
    aurora = std::make_unique<AuroraFrame>(aurora_at(options_.seed, seconds));
    arcs = render_arcs(*aurora, sight_lines(camera));
  }

  double total = 0.0;
  for (size_t k = 0; k < lines.size(); ++k) {
    const SightLine& s = lines[k];
    float glow = airglow_zenith * airglow.at(geometry.airglow[k]) *
                 (thermosphere ? s.slant_red : s.slant_mesosphere);
    float sin_b = s.north * galaxy_north + s.east * galaxy_east + s.up * galaxy_up;
    float light = glow + milky_way * StarField::milky_way_profile(sin_b);
    if (aurora) {
      float green = arcs.green[s.index] +
                    aurora->diffuse_green.at(geometry.diffuse_green[k]) * s.slant_diffuse;
      float red = arcs.red[s.index] + aurora->red.at(geometry.red[k]) * s.slant_red;
      light += per_green * green + per_red * red;
    }
    float lit = 0.0f;
    if (twilight > 1e-3f) {
      auto cos_sun = static_cast<float>(s.north * sun.north + s.east * sun.east + s.up * sun.up);
      lit = twilight * twilight_shape(s.up, cos_sun);
    }
    if (moonlight > 1e-3f || moon_disc > 0) {
      auto cos_moon =
          static_cast<float>(s.north * moon.north + s.east * moon.east + s.up * moon.up);
      lit += moonlight * moonlight_shape(cos_moon);
      if (cos_moon >= cos_disc) lit += moon_disc;
    }
    float value = s.gain * (light * passed[k] + lit);
    rate[s.index] = value;
    total += value;
  }

  stars_.add_stars(stars, camera_lens(camera), r.star_share * kStarRateAtMagnitude0, r.extinction,
                   rate);

  auto floor = static_cast<float>(kLensScatter * total / std::max<size_t>(lines.size(), 1));
  for (int i = 0; i < kCcdPixels; ++i) rate[i] = std::max(rate[i], floor);
}

}  // namespace sim
