// The aurora over the station at any moment, a pure function of seed and time: east-west
// curtains (arcs) with folds, rays and brightness varying along them, a diffuse green glow
// equatorward of them and a high, smooth red glow poleward. The arcs follow the auroral oval
// through the night (low in the north in the evening, overhead near magnetic midnight) and
// brighten, fold and spread poleward in the substorms of each night. Ground positions are km
// north and km east of the station.
#pragma once

#include <cstdint>
#include <vector>

#include "sim/sky/emission_map.h"
#include "sim/sky/fisheye.h"

namespace sim {

constexpr double kArcReferenceAltitudeKm = 115.0;  // where the curtains' positions are given
constexpr double kDiffuseAltitudeKm = 115.0;       // the diffuse green layer
constexpr double kRedAltitudeKm = 250.0;           // the 630.0 nm glow

// How one pixel's sight line runs through the auroral altitudes: near the reference
// altitude, the point it reaches at altitude h km lies above the ground position
// (north_at_0 + north_per_km * h, east_at_0 + east_per_km * h).
struct AuroraSight {
  float north_at_0, north_per_km;
  float east_at_0, east_per_km;
  float path_per_km;     // length of the sight line per km of altitude
  float inv_sheet_rate;  // 1 / rate at which it crosses field-aligned sheets, per km altitude
};
AuroraSight aurora_sight(SkyDirection direction);

// One curtain's state at a point along it.
struct ArcSample {
  float fold_km;     // northward displacement of the sheet (besides the oval's curvature)
  float curtain_kr;  // vertical column brightness of its body at 557.7 nm
  float rays_kr;     // of the tall rays standing on it
};
constexpr int kArcSamples = 1536;  // along the arc, from west to east, centred on the station
constexpr float kArcSampleKm = 2.0f;

struct AuroraArc {
  float north_km;  // mean position of the sheet at the reference altitude
  float width_km;  // thickness of the sheet (Gaussian sigma)
  std::vector<ArcSample> along;
  float max_fold_km = 0.0f;      // largest |fold_km| along it
  float peak_curtain_kr = 0.0f;  // largest curtain_kr along it (0: no curtain now)
  float peak_rays_kr = 0.0f;     // largest rays_kr along it
};

struct AuroraFrame {
  std::vector<AuroraArc> arcs;
  EmissionMap diffuse_green{1300.0, 64};  // vertical column, kR, at kDiffuseAltitudeKm
  EmissionMap red{1900.0, 48};            // vertical column, kR, at kRedAltitudeKm
};

AuroraFrame aurora_at(uint64_t seed, double local_seconds);

// Column brightness along one sight line, kR: 557.7 nm, and the weaker 630.0 nm of the
// curtains' upper parts.
struct AuroraColumn {
  float green;
  float red;
};
// Through the arcs' curtains (their foot and body) and the tall rays standing on them, of the
// arcs whose bits are set (bit i for frame.arcs[i]).
AuroraColumn arc_column(const AuroraFrame& frame, const AuroraSight& sight,
                        uint32_t curtain_arcs = ~0u, uint32_t ray_arcs = ~0u);

// Bounds of the sight lines of a group of neighbouring pixels, to skip at once the arcs
// none of them can see.
struct SightBounds {
  float north_at_0_low, north_at_0_high;
  float inv_rate_low, inv_rate_high;  // of inv_sheet_rate
  float east_low, east_high;          // ground positions east between 95 and 260 km altitude
  bool crosses_field;                 // inv_sheet_rate changes sign: no bound
};
SightBounds bound_sights(const AuroraSight* sights, int count);
// The arcs (as bits) whose curtains, or rays, may show along some sight line within `bounds`.
enum class ArcPart { kCurtains, kRays };
uint32_t arcs_in_view(const AuroraFrame& frame, const SightBounds& bounds, ArcPart part);

}  // namespace sim
