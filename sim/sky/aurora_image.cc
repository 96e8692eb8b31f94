// Adaptive sampling of the aurora over the CCD.
#include "sim/sky/aurora_image.h"

#include <cmath>
#include <cstdint>

namespace sim {

namespace {

// A sample whose second difference to its neighbours exceeds this (relative to its value,
// and absolute in kR) marks its cells for exact computation.
constexpr float kRelativeBend = 0.15f;
constexpr float kAbsoluteBend = 0.03f;

}  // namespace

AuroraImage render_arcs(const AuroraFrame& frame, const CameraSightLines& camera) {
  AuroraImage image{std::vector<float>(kCcdPixels, 0.0f), std::vector<float>(kCcdPixels, 0.0f)};
  // The arcs each tile of sight lines may see, curtains and rays.
  std::vector<uint32_t> tile_curtains(camera.tiles.size()), tile_rays(camera.tiles.size());
  for (size_t t = 0; t < camera.tiles.size(); ++t) {
    tile_curtains[t] = arcs_in_view(frame, camera.tiles[t], ArcPart::kCurtains);
    tile_rays[t] = arcs_in_view(frame, camera.tiles[t], ArcPart::kRays);
  }
  // Computes pixel `index` exactly; false outside the circle.
  auto exact = [&](int line, int column) {
    int index = line * kCcdColumns + column;
    int32_t which = camera.line_of_pixel[index];
    if (which < 0) return false;
    const AuroraSight& sight = camera.lines[which].aurora;
    int tile = (line / kSightTile) * kSightTiles + column / kSightTile;
    if ((tile_curtains[tile] | tile_rays[tile]) == 0) return true;  // no arc there: it stays 0
    AuroraColumn c = arc_column(frame, sight, tile_curtains[tile], tile_rays[tile]);
    image.green[index] = c.green;
    image.red[index] = c.red;
    return true;
  };

  // Samples on even lines and columns, each marked rough where the light bends away from a
  // straight line towards a neighbour (or the circle ends there).
  constexpr int kSide = kCcdLines / 2;
  std::vector<char> known(kSide * kSide, 0), rough(kSide * kSide, 1);
  for (int i = 0; i < kSide; ++i)
    for (int j = 0; j < kSide; ++j) known[i * kSide + j] = exact(2 * i, 2 * j);
  auto light = [&](int n) { return image.green[2 * (n / kSide) * kCcdColumns + 2 * (n % kSide)]; };
  auto bends = [&](int a, int b, int c) {
    if (!known[a] || !known[c]) return true;
    float bend = std::abs(light(a) - 2.0f * light(b) + light(c));
    return bend > kRelativeBend * light(b) + kAbsoluteBend;
  };
  for (int i = 1; i + 1 < kSide; ++i) {
    for (int j = 1; j + 1 < kSide; ++j) {
      int n = i * kSide + j;
      if (known[n]) rough[n] = bends(n - 1, n, n + 1) || bends(n - kSide, n, n + kSide);
    }
  }

  // Each cell of four samples is interpolated where all four are smooth, else computed.
  for (int i = 0; i < kSide; ++i) {
    for (int j = 0; j < kSide; ++j) {
      int line = 2 * i, column = 2 * j;
      bool smooth = i + 1 < kSide && j + 1 < kSide && !rough[i * kSide + j] &&
                    !rough[i * kSide + j + 1] && !rough[(i + 1) * kSide + j] &&
                    !rough[(i + 1) * kSide + j + 1];
      if (!smooth) {
        exact(line, column + 1);
        if (line + 1 < kCcdLines) {
          exact(line + 1, column);
          exact(line + 1, column + 1);
        }
        continue;
      }
      int corner = line * kCcdColumns + column;
      for (std::vector<float>* plane : {&image.green, &image.red}) {
        float* p = plane->data() + corner;
        float a = p[0], b = p[2], c = p[2 * kCcdColumns], d = p[2 * kCcdColumns + 2];
        p[1] = 0.5f * (a + b);
        p[kCcdColumns] = 0.5f * (a + c);
        p[kCcdColumns + 1] = 0.25f * (a + b + c + d);
      }
    }
  }
  return image;
}

}  // namespace sim
