// Round trips of the qxfile program over any directory of station image files, whoever
// wrote them (files made from the records, or the station itself through its models):
// info, LZW both ways back to the same bytes, FITS with the same counts, PNG quick looks.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace qx_test {

// Checks (with gtest expectations) every station image file below `dir`, working in
// `scratch`. Returns the number of image files checked.
int expect_qxfile_round_trips(const std::string& dir, const std::string& scratch);

// The counts of a FITS image, read with cfitsio; empty when it cannot be read.
std::vector<uint16_t> fits_counts(const std::string& path, long* width, long* lines);

}  // namespace qx_test
