// FITS files of station images, written through cfitsio: the image as 16-bit unsigned
// counts exactly as the camera gave them (BITPIX 16 with BZERO 32768; NAXIS1 pixels per
// line, NAXIS2 lines, first line on top), the standard keywords from the header records,
// and every other record field as a HIERARCH QX keyword.
#pragma once

#include <string>

#include "qxfile/station_file.h"

namespace qxfile {

// Writes (or replaces) `path`; false with `error` set when cfitsio or the disk fails.
bool write_fits(const std::string& path, const LoadedImage& loaded, std::string* error);

// True when cfitsio was built to be called from several threads at once.
bool fits_writer_thread_safe();

}  // namespace qxfile
