// Auroral curtains, diffuse and red glow at one moment, and their columns along sight lines.
#include "sim/sky/aurora.h"

#include <algorithm>
#include <cmath>

#include "sim/sky/aurora_activity.h"
#include "sim/sky/sky_atmosphere.h"
#include "sim/sky/sky_noise.h"

namespace sim {

namespace {

// Field lines lean south with height (magnetic dip 78 degrees), so rays converge on the
// magnetic zenith 12 degrees south of the zenith.
constexpr float kFieldTilt = 0.2126f;
// Arc 0 lies nearest the equatorward edge and arc 4 farthest poleward. The arc masks are 32 bits
// wide, one bit an arc, which limits this count.
constexpr int kArcCount = 5;
constexpr float kOvalCurvatureKm = 3000.0f;  // arcs follow the oval, bending poleward at the ends

// Vertical Gaussian layers of a curtain: the bright foot, the body above, the tall rays.
struct Layer {
  float altitude_km;
  float sigma_km;
  float red_per_green;  // 630.0 nm emitted with each kR of 557.7 nm
};
constexpr Layer kFoot{108.0f, 7.0f, 0.02f};
constexpr Layer kBody{126.0f, 18.0f, 0.08f};
constexpr Layer kRays{185.0f, 35.0f, 0.15f};
constexpr float kFootShare = 0.5f;  // of the curtain's column; the body has the rest

// The clamp makes the result exactly 0 below the ramp and 1 above it, so products of two ramps
// form windows with soft ends. For example, 0.25 gives 0.0625 * 2.5 = 0.156.
double smoothstep(double x) {
  x = std::clamp(x, 0.0, 1.0);
  return x * x * (3.0 - 2.0 * x);
}
double square(double x) { return x * x; }

// Layers are cut 3.5 sigma from their peak (no emission below 60 km or so).
constexpr float kLayerReach2 = 3.5f * 3.5f;

// Relative brightness of a sight line crossing a sheet at `crossing_km`, seen through one
// vertical layer; `width2` is the sheet's thickness squared in km of altitude along the
// sight line. 0 when the crossing lies beyond the layer's reach.
inline float layer_weight(const Layer& layer, float crossing_km, float width2) {
  float d = layer.altitude_km - crossing_km;
  float q = layer.sigma_km * layer.sigma_km + width2;
  // The squared comparison spares a root and an exponential for layers out of reach; at the cut
  // the exponential has fallen to about 0.002.
  if (d * d > kLayerReach2 * q) return 0.0f;
  float inv_q = 1.0f / q;
  // This is the overlap of two Gaussians, the layer's and the sheet's, relative to the layer's
  // full column. A sheet 24 km thick along the sight line against the foot's 7 km gives sqrt(576 /
  // 625) = 0.96 at the peak; a thin sheet gives far less.
  return std::sqrt(width2 * inv_q) * fast_exp(-0.5f * d * d * inv_q);
}

// Interpolates linearly between the arc's samples, with east 0 at index kArcSamples / 2. Beyond
// the sampled stretch the arc has neither fold nor light.
inline ArcSample sample_along(const AuroraArc& arc, float east_km) {
  float u = east_km / kArcSampleKm + kArcSamples / 2;
  // Written as a negation so that a NaN also takes this exit instead of becoming an index. The
  // upper bound keeps i + 1 inside the row.
  if (!(u >= 0.0f && u < kArcSamples - 1)) return {0.0f, 0.0f, 0.0f};
  int i = static_cast<int>(u);
  float f = u - static_cast<float>(i);
  const ArcSample& a = arc.along[i];
  const ArcSample& b = arc.along[i + 1];
  return {a.fold_km + (b.fold_km - a.fold_km) * f, a.curtain_kr + (b.curtain_kr - a.curtain_kr) * f,
          a.rays_kr + (b.rays_kr - a.rays_kr) * f};
}

// How strongly the night's substorms drive the arcs just now.
double drive(const AuroralActivity& a) { return a.phase.flash + a.phase.expansion; }

// Builds one arc at time t from noise keyed by seed and index, so the same arguments give the same
// arc again. Each use adds its own offset to s, which keeps position, brightness, folds and rays
// from varying in step.
AuroraArc make_arc(uint64_t seed, int index, const AuroralActivity& a, double t) {
  uint64_t s = sky_hash(seed, 100, index);
  double slot = static_cast<double>(index) / (kArcCount - 1);
  double fraction = slot + 0.1 * (value_noise(s + 1, t / 900.0) - 0.5);
  // The noise must exceed 0.55 / 1.7, about 0.32, before a quiet arc shows at all, so quiet arcs
  // come and go.
  double quiet =
      a.night_activity * 7.0 * std::max(0.0, 1.7 * fractal_noise(s + 2, t / 600.0, 2) - 0.55);
  // Only the most equatorward arc takes the substorm's flash; the others brighten with the
  // expansion, each by a factor that does not change with time.
  double storm = index == 0 ? 35.0 * a.phase.flash + 6.0 * a.phase.expansion
                            : 14.0 * (0.4 + sky_random(s, 3)) * a.phase.expansion;
  double brightness = quiet + storm;
  double d = drive(a);
  double fold_amplitude = 4.0 + 10.0 * value_noise(s + 4, t / 700.0) + 45.0 * d;
  double curl_amplitude = 0.7 + 10.0 * d;
  double ray_share = 0.05 + 0.3 * value_noise(s + 5, t / 500.0) + 1.2 * d;
  double west_end = -(200.0 + 1600.0 * value_noise(s + 6, t / 3000.0));
  double east_end = 200.0 + 1600.0 * value_noise(s + 7, t / 3000.0);
  // The sign differs from arc to arc, so rays may run east or west; without t in the call, an arc
  // keeps its ray speed.
  double ray_speed = (sky_random(s, 8) - 0.5) * 6.0;

  AuroraArc arc;
  arc.north_km = static_cast<float>(a.equator_edge_km + fraction * a.span_km +
                                    20.0 * (value_noise(s + 9, t / 400.0) - 0.5));
  arc.width_km = static_cast<float>(2.0 + 1.5 * value_noise(s + 10, t / 300.0) + 6.0 * d);
  arc.along.resize(kArcSamples);
  // A dark arc skips the noise rows, but its samples already have their full size, so sample_along
  // can still index them.
  if (brightness <= 0.0) return arc;

  // Noise rows along the arc: structure drifting with the plasma, rays running faster.
  constexpr double kWest = -kArcSamples / 2 * static_cast<double>(kArcSampleKm);
  constexpr double kStep = kArcSampleKm;
  // Subtracting speed times time from the start of the row carries the pattern east when the speed
  // is positive.
  double drift_west = kWest - a.drift_km_per_s * t;
  double ray_west = kWest - ray_speed * t;
  std::vector<double> folds(kArcSamples), curls(kArcSamples), along(kArcSamples),
      fine_rays(kArcSamples), wide_rays(kArcSamples);
  fractal_noise_row(s + 11, drift_west / 200.0, kStep / 200.0, t / 900.0, 2, kArcSamples,
                    folds.data());
  value_noise_row(s + 13, drift_west / 28.0, kStep / 28.0, t / 90.0, kArcSamples, curls.data());
  fractal_noise_row(s + 14, drift_west / 300.0, kStep / 300.0, t / 700.0, 3, kArcSamples,
                    along.data());
  // Rays are finer and change sooner than folds: 9 and 18 km over 25 and 40 s, against 200 km over
  // 900 s.
  value_noise_row(s + 16, ray_west / 9.0, kStep / 9.0, t / 25.0, kArcSamples, fine_rays.data());
  value_noise_row(s + 17, ray_west / 18.0, kStep / 18.0, t / 40.0, kArcSamples, wide_rays.data());

  for (int k = 0; k < kArcSamples; ++k) {
    double y = kWest + k * kStep;
    double fold = fold_amplitude * 2.0 * (folds[k] - 0.5) + curl_amplitude * 2.0 * (curls[k] - 0.5);
    // A surge pushes the arc poleward between its west and east ends, rising over 120 km and
    // falling over 200 km. The push grows from 0.3 of the bulge at arc 0 to all of it at the last
    // arc.
    for (const Surge& surge : a.surges)
      fold += surge.bulge_km * (0.3 + 0.7 * slot) * smoothstep((y - surge.west_km) / 120.0) *
              smoothstep((surge.east_km - y) / 200.0);
    double fine2 = fine_rays[k] * fine_rays[k], wide2 = wide_rays[k] * wide_rays[k];
    // High powers turn smooth noise into separate narrow rays: both rows at 0.5 give only 0.16,
    // both at 1 give 5.5.
    double spikes = 4.0 * fine2 * fine2 * fine2 + 1.5 * wide2 * wide2;
    double ends = smoothstep((y - west_end) / 150.0) * smoothstep((east_end - y) / 150.0);
    // Noise up to 0.3 leaves a gap in the arc, 0.7 gives 1, and 0.9 or more gives the cap of 1.5.
    double patchy = std::clamp((along[k] - 0.3) * 2.5, 0.0, 1.5);
    double curtain = brightness * patchy * std::sqrt(patchy) * ends;
    arc.along[k] = {static_cast<float>(fold), static_cast<float>(curtain * (1.0 + 0.15 * spikes)),
                    static_cast<float>(curtain * ray_share * spikes)};
    // These peaks bound the whole arc, since interpolation between samples cannot exceed them.
    // arc_column and arcs_in_view rely on that when they reject arcs without sampling.
    arc.max_fold_km = std::max(arc.max_fold_km, static_cast<float>(std::abs(fold)));
    arc.peak_curtain_kr = std::max(arc.peak_curtain_kr, arc.along[k].curtain_kr);
    arc.peak_rays_kr = std::max(arc.peak_rays_kr, arc.along[k].rays_kr);
  }
  return arc;
}

// Diffuse green aurora: equatorward of the arcs, sharp at their edge, fading southward,
// patchy (more so in recovery).
float diffuse_green(uint64_t seed, const AuroralActivity& a, double t, double north, double east) {
  double level = 0.15 * a.night_activity + 1.2 * a.phase.recovery + 0.5 * a.phase.expansion;
  double edge = a.equator_edge_km - 10.0;
  // The glow falls to 1/e within 260 km southward but within 25 km northward, and both branches
  // give 1 at the edge, so there is no step.
  double profile = north < edge ? std::exp(-square((edge - north) / 260.0))
                                : std::exp(-square((north - edge) / 25.0));
  // The exponent rises from 1 to 3 with recovery. Noise of 0.5 then gives a patch factor of 0.475
  // instead of 1.0, which deepens the gaps between patches.
  double contrast = 1.0 + 2.0 * std::min(a.phase.recovery, 1.0);
  double patch = 0.3 + 1.4 * std::pow(fractal_noise(seed ^ 0xD1FF, north / 110.0 + t / 1500.0,
                                                    east / 110.0 - t / 2100.0, 2),
                                      contrast);
  return static_cast<float>(level * profile * patch);
}

// Red glow: high, smooth, poleward of the arc system; the diffuse aurora's 630.0 nm too.
float red_glow(uint64_t seed, const AuroralActivity& a, double t, double north, double east) {
  double level = 0.25 * a.night_activity + 1.0 * a.phase.expansion + 0.3 * a.phase.recovery;
  // The glow peaks 120 km poleward of the end of the arcs' span.
  double centre = a.equator_edge_km + a.span_km + 120.0;
  double texture =
      0.6 + 0.8 * fractal_noise(seed ^ 0x6300, north / 500.0, east / 500.0 + t / 4000.0, 2);
  return static_cast<float>(level * std::exp(-square((north - centre) / 250.0)) * texture +
                            0.15 * diffuse_green(seed, a, t, north, east));
}

}  // namespace

// Reduces a direction to straight-line functions of altitude, so that arc_column needs no
// trigonometry. Ground distance is fitted through its values at 105 and 125 km and extended to
// other heights; azimuth counts from north towards east.
AuroraSight aurora_sight(SkyDirection d) {
  constexpr double kLow = 105.0, kHigh = 125.0;
  double low = layer_ground_distance_km(d.elevation, kLow);
  double high = layer_ground_distance_km(d.elevation, kHigh);
  double per_km = (high - low) / (kHigh - kLow);
  double at_0 = low - per_km * kLow;
  // Distance along the sight line to altitude h above a spherical Earth. Straight up it equals h,
  // so path_per_km is 1 there and grows towards the horizon.
  auto range = [&](double h) {
    double r = kEarthRadiusKm + h, c = kEarthRadiusKm * std::cos(d.elevation);
    return std::sqrt(r * r - c * c) - kEarthRadiusKm * std::sin(d.elevation);
  };
  double cn = std::cos(d.azimuth), ce = std::sin(d.azimuth);
  AuroraSight s;
  s.north_at_0 = static_cast<float>(at_0 * cn);
  s.north_per_km = static_cast<float>(per_km * cn);
  s.east_at_0 = static_cast<float>(at_0 * ce);
  s.east_per_km = static_cast<float>(per_km * ce);
  s.path_per_km = static_cast<float>((range(kHigh) - range(kLow)) / (kHigh - kLow));
  // The sheet shifts south by kFieldTilt per km of height while the sight line moves north by
  // north_per_km, so their sum is the rate at which the two close.
  float rate = s.north_per_km + kFieldTilt;
  // Near the magnetic zenith the sight line runs along the sheet and the rate nears 0. The floor
  // limits the inverse to 1000 either way, and copysign keeps the side.
  if (std::abs(rate) < 1e-3f) rate = std::copysign(1e-3f, rate);
  s.inv_sheet_rate = 1.0f / rate;
  return s;
}

// The activity is worked out once and shared, so arcs, diffuse glow and red glow belong to the
// same moment. The arcs stay in index order because the masks number them by it.
AuroraFrame aurora_at(uint64_t seed, double t) {
  AuroralActivity a = auroral_activity(seed, t);
  AuroraFrame frame;
  for (int i = 0; i < kArcCount; ++i) frame.arcs.push_back(make_arc(seed, i, a, t));
  frame.diffuse_green.fill([&](double n, double e) { return diffuse_green(seed, a, t, n, e); });
  frame.red.fill([&](double n, double e) { return red_glow(seed, a, t, n, e); });
  return frame;
}

namespace {

// Heights between which a sheet's crossing (widened by its thickness along the sight line)
// can reach the part's layers.
struct Reach {
  float low, high;
};
// Rays can be met from 62.5 to 307.5 km. Curtains run from the foot's lower cut at 83.5 km to the
// body's upper cut at 189 km.
Reach reach_of(ArcPart part) {
  if (part == ArcPart::kRays)
    return {kRays.altitude_km - 3.5f * kRays.sigma_km, kRays.altitude_km + 3.5f * kRays.sigma_km};
  return {kFoot.altitude_km - 3.5f * kFoot.sigma_km, kBody.altitude_km + 3.5f * kBody.sigma_km};
}

}  // namespace

// Adds up the green and red light of the arcs named in the two masks along one sight line. Bit i
// stands for frame.arcs[i], and curtains and rays are chosen separately.
AuroraColumn arc_column(const AuroraFrame& frame, const AuroraSight& s, uint32_t curtain_arcs,
                        uint32_t ray_arcs) {
  const Reach curtain_reach = reach_of(ArcPart::kCurtains), ray_reach = reach_of(ArcPart::kRays);
  AuroraColumn c{0.0f, 0.0f};
  float inv = s.inv_sheet_rate;
  float abs_inv = std::abs(inv);
  for (size_t i = 0; i < frame.arcs.size(); ++i) {
    const AuroraArc& arc = frame.arcs[i];
    bool curtains = (curtain_arcs >> i & 1u) && arc.peak_curtain_kr > 0.0f;
    bool rays = (ray_arcs >> i & 1u) && arc.peak_rays_kr > 0.0f;
    if (!curtains && !rays) continue;
    Reach reach = rays ? ray_reach : curtain_reach;  // the rays' reach holds the curtains'
    // Where the sight line meets the sheet bent with the oval, then, within the reach of
    // its folds, where it meets the folded sheet.
    float offset = arc.north_km + kArcReferenceAltitudeKm * kFieldTilt - s.north_at_0;
    // First estimate of the crossing height, without bend or fold. The clamp keeps the east
    // position sensible when a large inverse rate throws the height far off.
    float first = std::clamp(offset * inv, 95.0f, 260.0f);
    float east_first = s.east_at_0 + s.east_per_km * first;
    // Parabola for the oval's curve: 300 km east or west moves the sheet 90000 / 6000 = 15 km
    // poleward.
    offset += east_first * east_first * (0.5f / kOvalCurvatureKm);
    // Multiplying by the inverse rate turns km northward into km of altitude along the sight line.
    float width = arc.width_km * abs_inv;
    float spread = arc.max_fold_km * abs_inv + 3.5f * width;
    float bent = offset * inv;
    // With the largest fold and the sheet's thickness allowed for, this test drops an arc before
    // any sample is read.
    if (bent + spread < reach.low || bent - spread > reach.high) continue;
    float crossing = (offset + sample_along(arc, east_first).fold_km) * inv;
    if (crossing + 3.5f * width < reach.low || crossing - 3.5f * width > reach.high) continue;
    float width2 = width * width;
    float east = s.east_at_0 + s.east_per_km * std::clamp(crossing, 95.0f, 260.0f);
    // Sampled again at the refined crossing, since the fold may have moved it east or west of the
    // first estimate.
    ArcSample here = sample_along(arc, east);
    float green = 0.0f, red = 0.0f;
    if (rays && here.rays_kr > 1e-4f) {
      float ray = here.rays_kr * layer_weight(kRays, crossing, width2);
      green += ray;
      red += ray * kRays.red_per_green;
    }
    if (curtains && here.curtain_kr > 0.0f) {
      float foot = kFootShare * here.curtain_kr * layer_weight(kFoot, crossing, width2);
      float body = (1.0f - kFootShare) * here.curtain_kr * layer_weight(kBody, crossing, width2);
      green += foot + body;
      red += foot * kFoot.red_per_green + body * kBody.red_per_green;
    }
    // The layer weights count km of altitude; path_per_km turns them into length along the slanted
    // sight line.
    c.green += s.path_per_km * green;
    c.red += s.path_per_km * red;
  }
  return c;
}

// Gathers the ranges of a group of sight lines so that arcs_in_view can test an arc once for all
// of them.
SightBounds bound_sights(const AuroraSight* sights, int count) {
  SightBounds b{1e30f, -1e30f, 1e30f, -1e30f, 1e30f, -1e30f, false};
  for (int k = 0; k < count; ++k) {
    const AuroraSight& s = sights[k];
    b.north_at_0_low = std::min(b.north_at_0_low, s.north_at_0);
    b.north_at_0_high = std::max(b.north_at_0_high, s.north_at_0);
    b.inv_rate_low = std::min(b.inv_rate_low, s.inv_sheet_rate);
    b.inv_rate_high = std::max(b.inv_rate_high, s.inv_sheet_rate);
    // East distance is linear in height, so its extremes lie at 95 and 260 km, the limits to which
    // arc_column clamps its crossings.
    float e95 = s.east_at_0 + s.east_per_km * 95.0f, e260 = s.east_at_0 + s.east_per_km * 260.0f;
    b.east_low = std::min({b.east_low, e95, e260});
    b.east_high = std::max({b.east_high, e95, e260});
  }
  // With rates of both signs in the group, the inverse runs out through infinity between them, and
  // its lowest and highest values no longer enclose the rest.
  b.crosses_field = b.inv_rate_low < 0.0f && b.inv_rate_high > 0.0f;
  return b;
}

// Returns the mask of arcs that some sight line within the bounds might meet. It widens each range
// to its worst case, so a set bit may still add no light in arc_column.
uint32_t arcs_in_view(const AuroraFrame& frame, const SightBounds& b, ArcPart part) {
  if (b.crosses_field) return ~0u;
  Reach reach = reach_of(part);
  // The nearest distance is 0 when the group spans east 0; otherwise it is the end closer to it,
  // taken as positive.
  float east_near = b.east_low > 0.0f ? b.east_low : b.east_high < 0.0f ? -b.east_high : 0.0f;
  float east_far = std::max(std::abs(b.east_low), std::abs(b.east_high));
  float bend_low = east_near * east_near * (0.5f / kOvalCurvatureKm);
  float bend_high = east_far * east_far * (0.5f / kOvalCurvatureKm);
  float abs_inv = std::max(std::abs(b.inv_rate_low), std::abs(b.inv_rate_high));
  uint32_t arcs = 0;
  for (size_t i = 0; i < frame.arcs.size(); ++i) {
    const AuroraArc& arc = frame.arcs[i];
    float base = arc.north_km + kArcReferenceAltitudeKm * kFieldTilt;
    float offset_low = base - b.north_at_0_high + bend_low - arc.max_fold_km;
    float offset_high = base - b.north_at_0_low + bend_high + arc.max_fold_km;
    // Offset and inverse rate may each have either sign, so the extremes of their product can be
    // at any of the four corners.
    float products[4] = {offset_low * b.inv_rate_low, offset_low * b.inv_rate_high,
                         offset_high * b.inv_rate_low, offset_high * b.inv_rate_high};
    float low = *std::min_element(products, products + 4);
    float high = *std::max_element(products, products + 4);
    float margin = 3.5f * arc.width_km * abs_inv;
    if (high + margin >= reach.low && low - margin <= reach.high) arcs |= 1u << i;
  }
  return arcs;
}

}  // namespace sim
