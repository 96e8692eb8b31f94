// The filter bands a camera can look through and what each lets reach the CCD: photo-electron
// rates per unbinned pixel of the sky's sources as seen through that filter.
#pragma once

namespace sim {

enum class FilterBand {
  kClear,  // no filter: broadband, everything
  kGreen,  // 557.7 nm atomic oxygen line: the bright auroral arcs
  kRed,    // 630.0 nm atomic oxygen line: high, diffuse aurora
  kBlue,   // 427.8 nm N2+ band: weaker aurora
  kDark,   // blank position: nothing reaches the CCD
};
constexpr int kFilterBandCount = 5;

// Names used in settings: "clear", "green", "red", "blue", "dark".
const char* filter_band_name(FilterBand band);

// Which emitting layer a band's airglow comes from.
enum class AirglowLayer { kMesosphere, kThermosphere };

struct BandResponse {
  double airglow_zenith;  // e-/s of the night airglow (with continuum) at the zenith
  AirglowLayer airglow_layer;
  double per_green_kr;    // e-/s per kR of 557.7 nm aurora (with the bands that go with it)
  double per_red_kr;      // e-/s per kR of 630.0 nm aurora
  double star_share;      // share of starlight (and Milky Way) passed, clear = 1
  double twilight_share;  // share of the twilit sky's light passed, clear = 1
  double extinction;      // magnitudes per air mass
};

const BandResponse& band_response(FilterBand band);

}  // namespace sim
