// Per-pixel sight-line geometry of a camera.
#include "sim/sky/sight_lines.h"

#include <cmath>

#include "sim/sky/sky_atmosphere.h"
#include "sim/sky/star_field.h"

namespace sim {

// The work takes two passes over the CCD. The first stores a sight line for each pixel inside the
// lens circle and notes its place in line_of_pixel; the second reads that index to gather the
// aurora sights of each square tile and bound them, so it can only run once the first is complete.
CameraSightLines build_sight_lines(const FisheyeLens& lens) {
  CameraSightLines out;
  out.line_of_pixel.assign(kCcdPixels, -1);
  for (int line = 0; line < kCcdLines; ++line) {
    for (int column = 0; column < kCcdColumns; ++column) {
      // The half pixel aims at the centre of the pixel, not at its corner.
      auto d = ccd_to_sky(lens, {line + 0.5, column + 0.5});
      if (!d) continue;
      SkyVector v = to_vector(*d);
      double red_distance = layer_ground_distance_km(d->elevation, kRedAltitudeKm);
      int index = line * kCcdColumns + column;
      // The current size is the place the next push_back will fill, so it has to be taken before
      // the push.
      out.line_of_pixel[index] = static_cast<int32_t>(out.lines.size());
      out.lines.push_back(
          {index, static_cast<float>(v.north), static_cast<float>(v.east), static_cast<float>(v.up),
           static_cast<float>(lens.throughput * lens_vignetting(*d)),
           static_cast<float>(airmass(d->elevation)),
           static_cast<float>(layer_slant_factor(d->elevation, kMesosphereKm)),
           static_cast<float>(layer_slant_factor(d->elevation, kDiffuseAltitudeKm)),
           static_cast<float>(layer_slant_factor(d->elevation, kRedAltitudeKm)),
           static_cast<float>(red_distance * std::cos(d->azimuth)),
           static_cast<float>(red_distance * std::sin(d->azimuth)), aurora_sight(*d)});
    }
  }
  for (int tile_line = 0; tile_line < kCcdLines; tile_line += kSightTile) {
    for (int tile_column = 0; tile_column < kCcdColumns; tile_column += kSightTile) {
      std::vector<AuroraSight> sights;
      for (int line = tile_line; line < tile_line + kSightTile; ++line)
        for (int column = tile_column; column < tile_column + kSightTile; ++column)
          if (int32_t which = out.line_of_pixel[line * kCcdColumns + column]; which >= 0)
            sights.push_back(out.lines[which].aurora);
      // Tiles wholly outside the circle, such as the one in the corner, pass a count of 0 but
      // still add an entry, which keeps a tile's place at tile row * kSightTiles + tile column.
      out.tiles.push_back(bound_sights(sights.data(), static_cast<int>(sights.size())));
    }
  }
  return out;
}

}  // namespace sim
