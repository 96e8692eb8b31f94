// Filter band names and responses. The narrow filters pass about 2 nm: their share of
// starlight and twilight is small; the 630.0 nm line sits where the CCD is most sensitive,
// the 427.8 nm band where it is least.
#include "sim/sky/filter_band.h"

namespace sim {

namespace {

struct BandEntry {
  FilterBand band;
  const char* name;
  BandResponse response;
};

constexpr BandEntry kBands[] = {
    {FilterBand::kClear, "clear", {120.0, AirglowLayer::kMesosphere, 280.0, 190.0, 1.0, 1.0, 0.25}},
    {FilterBand::kGreen, "green", {25.0, AirglowLayer::kMesosphere, 100.0, 0.0, 0.03, 0.012, 0.16}},
    {FilterBand::kRed, "red", {11.0, AirglowLayer::kThermosphere, 0.0, 120.0, 0.04, 0.015, 0.09}},
    {FilterBand::kBlue, "blue", {6.0, AirglowLayer::kMesosphere, 15.0, 0.0, 0.02, 0.02, 0.28}},
    {FilterBand::kDark, "dark", {0.0, AirglowLayer::kMesosphere, 0.0, 0.0, 0.0, 0.0, 0.0}},
};
static_assert(sizeof(kBands) / sizeof(kBands[0]) == kFilterBandCount);
static_assert(kBands[static_cast<int>(FilterBand::kClear)].band == FilterBand::kClear);
static_assert(kBands[static_cast<int>(FilterBand::kGreen)].band == FilterBand::kGreen);
static_assert(kBands[static_cast<int>(FilterBand::kRed)].band == FilterBand::kRed);
static_assert(kBands[static_cast<int>(FilterBand::kBlue)].band == FilterBand::kBlue);
static_assert(kBands[static_cast<int>(FilterBand::kDark)].band == FilterBand::kDark);

}  // namespace

const char* filter_band_name(FilterBand band) { return kBands[static_cast<int>(band)].name; }

const BandResponse& band_response(FilterBand band) {
  return kBands[static_cast<int>(band)].response;
}

}  // namespace sim
