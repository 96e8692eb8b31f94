// The info command's two views of one station image: a listing for people (the file's
// form and size check, the geometry, pixel statistics, then every header field by
// record) and the same as one JSON object on one line (without its newline) for scripts.
#pragma once

#include <string>

#include "qxfile/station_file.h"

namespace qxfile {

std::string info_text(const LoadedImage& loaded);
std::string info_json(const LoadedImage& loaded);

}  // namespace qxfile
