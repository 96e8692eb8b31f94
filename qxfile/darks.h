// Master darks and biases, and the calibration of images with them. A master is the
// median per pixel of the station's dark (or bias) frames of one camera, binning and
// exposure whose CCD temperatures lie within a band; the library is a directory of them
// as FITS files. An image is calibrated with the master dark of its camera, binning and
// exposure at the closest temperature; without one, with the closest bias and the dark
// current of the nearest other exposure scaled to its own (or the bias alone).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "qxfile/catalogue.h"
#include "qxfile/night_span.h"

namespace qxfile {

struct Master {
  bool bias = false;  // a master bias, else a master dark
  int camera = 0, sbin = 1, pbin = 1;
  double exposure = 0;                               // seconds (0 for a bias)
  double temperature = 0, coldest = 0, warmest = 0;  // CCD, degrees
  int count = 0;                                     // frames in the median
  int64_t first = 0, last = 0;                       // exposure starts, station clock
  int width = 0, lines = 0;
  std::vector<uint16_t> counts;
  std::string name;  // the library's file name
};

// The frames of one master: same kind, camera, binning, geometry and exposure, CCD
// temperatures within `band` degrees of the coldest.
struct DarkSet {
  std::vector<CatalogueEntry> frames;
};
std::vector<DarkSet> dark_sets(const std::vector<CatalogueEntry>& images, double band);

// The median of each pixel over the frames (an even count gives the rounded mean of the
// middle two). Frames that do not load are left out and named in `failures`.
std::optional<Master> median_master(const DarkSet& set, std::vector<PathError>* failures);

// The name of the nth master (from 2) whose name another master of the run has: the
// temperatures of two sets can round alike.
void name_apart(Master& master, int n);

// The master as a FITS file in `dir`, under its name (replacing one of that name).
bool write_master(const std::string& dir, Master& master, const StationClock& clock,
                  std::string* error);

class DarkLibrary {
 public:
  // Reads every master of a library directory; none with `error` set when it cannot.
  static std::optional<DarkLibrary> open(const std::string& dir, std::string* error);
  size_t size() const { return masters_.size(); }

  // Subtracts the nearest master from the image's counts (kept at 0 and above, the
  // converter's ceiling kept where the raw count was there) and says which was used, or
  // that none was.
  std::string calibrate(StationImage& image) const;
  // The image's counts less its nearest master, as real numbers (what FITS files get),
  // and which master: `note` as calibrate gives it. Empty when no master matches.
  std::vector<float> calibrated_counts(const StationImage& image, std::string* note) const;

 private:
  // The counts to subtract (as real numbers) and what they are.
  std::vector<float> reference(const StationImage& image, std::string* note) const;
  std::vector<Master> masters_;
};

}  // namespace qxfile
