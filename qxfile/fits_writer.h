// FITS files of station images, written through cfitsio: the image as 16-bit unsigned
// counts exactly as the camera gave them (BITPIX 16 with BZERO 32768; NAXIS1 pixels per
// line, NAXIS2 lines, first line on top), or calibrated as real numbers; the standard
// keywords from the header records with the times in UT, the site, the sun and the moon
// there, the gain in electrons per count and the orientation of the sky; and every other
// record field as a HIERARCH QX keyword.
#pragma once

#include <string>
#include <vector>

#include "qxfile/station_file.h"
#include "station/site.h"

namespace qxfile {

struct FitsContext {
  station::SiteRecord site;                        // no site known: no site, sun or moon keywords
  const std::vector<float>* calibrated = nullptr;  // the counts less a master dark
  std::string calibration;                         // which master
};

// Electrons per count of the station's CCD at the controller's two gain settings.
double electrons_per_count(int16_t gain_code);

// Writes (or replaces) `path`; false with `error` set when cfitsio or the disk fails.
bool write_fits(const std::string& path, const LoadedImage& loaded, std::string* error,
                const FitsContext& context = {});

// True when cfitsio was built to be called from several threads at once.
bool fits_writer_thread_safe();

}  // namespace qxfile
