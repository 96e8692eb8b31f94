// Adaptive sampling of the aurora over the CCD.
#include "sim/aurora_image.h"

#include <cmath>

namespace sim {

namespace {

// A sample whose second difference to its neighbours exceeds this (relative to its value,
// and absolute in kR) marks its cells for exact computation.
constexpr float kRelativeBend = 0.15f;
constexpr float kAbsoluteBend = 0.03f;

}  // namespace

AuroraImage render_arcs(const AuroraFrame& frame, const CameraSightLines& camera) {
  AuroraImage image{std::vector<float>(kCcdPixels, 0.0f), std::vector<float>(kCcdPixels, 0.0f)};
  // Samples on even lines and columns: curtains and rays apart, as the curtains alone are
  // refined (the rays are soft enough to interpolate).
  constexpr int kSide = kCcdLines / 2;
  std::vector<char> known(kSide * kSide, 0), rough(kSide * kSide, 0);
  std::vector<AuroraColumn> curtains(kSide * kSide, {0.0f, 0.0f});
  std::vector<AuroraColumn> rays(kSide * kSide, {0.0f, 0.0f});
  // The arcs each tile of sight lines may see, curtains and rays.
  std::vector<uint32_t> tile_curtains(camera.tiles.size()), tile_rays(camera.tiles.size());
  for (size_t t = 0; t < camera.tiles.size(); ++t) {
    tile_curtains[t] = arcs_in_view(frame, camera.tiles[t], ArcPart::kCurtains);
    tile_rays[t] = arcs_in_view(frame, camera.tiles[t], ArcPart::kRays);
  }
  auto tile_of = [](int line, int column) {
    return (line / kSightTile) * kSightTiles + column / kSightTile;
  };
  for (int i = 0; i < kSide; ++i) {
    for (int j = 0; j < kSide; ++j) {
      int32_t which = camera.line_of_pixel[2 * i * kCcdColumns + 2 * j];
      if (which < 0) continue;
      const AuroraSight& sight = camera.lines[which].aurora;
      known[i * kSide + j] = 1;
      int tile = tile_of(2 * i, 2 * j);
      curtains[i * kSide + j] = arc_column(frame, sight, ArcPart::kCurtains, tile_curtains[tile]);
      rays[i * kSide + j] = arc_column(frame, sight, ArcPart::kRays, tile_rays[tile]);
    }
  }
  // A sample is rough where the curtains bend away from a straight line (or the circle ends).
  auto bends = [&](int a, int b, int c) {
    if (!known[a] || !known[c]) return true;
    float bend = std::abs(curtains[a].green - 2.0f * curtains[b].green + curtains[c].green);
    return bend > kRelativeBend * curtains[b].green + kAbsoluteBend;
  };
  for (int i = 1; i + 1 < kSide; ++i) {
    for (int j = 1; j + 1 < kSide; ++j) {
      int n = i * kSide + j;
      if (known[n]) rough[n] = bends(n - 1, n, n + 1) || bends(n - kSide, n, n + kSide);
    }
  }

  // Each cell of four samples fills its pixels: rays interpolated, curtains too where smooth,
  // else computed. Cells at the circle's edge weigh only the samples inside it.
  auto put = [&](int index, AuroraColumn a, AuroraColumn b) {
    image.green[index] = a.green + b.green;
    image.red[index] = a.red + b.red;
  };
  auto mid = [](AuroraColumn a, AuroraColumn b) {
    return AuroraColumn{0.5f * (a.green + b.green), 0.5f * (a.red + b.red)};
  };
  auto exact_curtain = [&](int index) {
    return arc_column(frame, camera.lines[camera.line_of_pixel[index]].aurora, ArcPart::kCurtains,
                      tile_curtains[tile_of(index / kCcdColumns, index % kCcdColumns)]);
  };
  auto edge_blend = [&](const std::vector<AuroraColumn>& at, const int* nodes, int di, int dj) {
    AuroraColumn sum{0.0f, 0.0f};
    float total = 0.0f;
    for (int k = 0; k < 4; ++k) {
      float w =
          ((k >> 1) == di || di == 1 ? 1.0f : 0.0f) * ((k & 1) == dj || dj == 1 ? 1.0f : 0.0f);
      if (w == 0.0f || !known[nodes[k]]) continue;
      sum.green += at[nodes[k]].green;
      sum.red += at[nodes[k]].red;
      total += 1.0f;
    }
    return total > 0.0f ? AuroraColumn{sum.green / total, sum.red / total} : sum;
  };
  for (int i = 0; i < kSide; ++i) {
    for (int j = 0; j < kSide; ++j) {
      int below = std::min(i + 1, kSide - 1), right = std::min(j + 1, kSide - 1);
      int nodes[4] = {i * kSide + j, i * kSide + right, below * kSide + j, below * kSide + right};
      int index = 2 * i * kCcdColumns + 2 * j;
      bool whole = i + 1 < kSide && j + 1 < kSide && known[nodes[0]] && known[nodes[1]] &&
                   known[nodes[2]] && known[nodes[3]];
      if (whole) {
        bool smooth = !rough[nodes[0]] && !rough[nodes[1]] && !rough[nodes[2]] && !rough[nodes[3]];
        const AuroraColumn *r = &rays[0], *c = &curtains[0];
        AuroraColumn r01 = mid(r[nodes[0]], r[nodes[1]]), r23 = mid(r[nodes[2]], r[nodes[3]]);
        AuroraColumn c01 = mid(c[nodes[0]], c[nodes[1]]), c23 = mid(c[nodes[2]], c[nodes[3]]);
        put(index, r[nodes[0]], c[nodes[0]]);
        put(index + 1, r01, smooth ? c01 : exact_curtain(index + 1));
        put(index + kCcdColumns, mid(r[nodes[0]], r[nodes[2]]),
            smooth ? mid(c[nodes[0]], c[nodes[2]]) : exact_curtain(index + kCcdColumns));
        put(index + kCcdColumns + 1, mid(r01, r23),
            smooth ? mid(c01, c23) : exact_curtain(index + kCcdColumns + 1));
        continue;
      }
      for (int di = 0; di < 2; ++di) {
        for (int dj = 0; dj < 2; ++dj) {
          int pixel = index + di * kCcdColumns + dj;
          if (2 * i + di >= kCcdLines || 2 * j + dj >= kCcdColumns) continue;
          if (camera.line_of_pixel[pixel] < 0) continue;
          AuroraColumn curtain = di == 0 && dj == 0 ? curtains[nodes[0]] : exact_curtain(pixel);
          put(pixel, edge_blend(rays, nodes, di, dj), curtain);
        }
      }
    }
  }
  return image;
}

}  // namespace sim
