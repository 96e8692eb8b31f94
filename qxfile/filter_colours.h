// Which filter gives which colour of a colour keogram: the auroral lines 630.0 nm red,
// 557.7 nm green and 427.8 nm blue, known from the filter names in the headers ("6300",
// "630.0", "OI630" and the like: four digits are angstroms), or named by the user
// (`--rgb RED,GREEN,BLUE`, three filter names as the headers give them).
#pragma once

#include <array>
#include <optional>
#include <string>

#include "qxfile/picture.h"

namespace qxfile {

constexpr Rgb kChannelColours[3] = {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}};

// The three filter names, red first; all empty: by wavelength.
using ColourMap = std::array<std::string, 3>;
// "6300,5577,4278"; none with `error` set unless it names three.
std::optional<ColourMap> parse_colour_map(const std::string& text, std::string* error);

// The wavelength a filter name gives, in nanometres.
std::optional<double> filter_wavelength(const std::string& name);
// 0 red, 1 green, 2 blue, or none for a filter of no channel.
std::optional<int> colour_of_filter(const std::string& name, const ColourMap& map);

}  // namespace qxfile
