// Reading station files from disk: a raw image file or its LZW-compressed form (told
// apart by name and content), whole files for the LZW commands, and the discovery of
// station images in directories.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "qxfile/station_image.h"

namespace qxfile {

struct LoadedImage {
  std::string path;
  bool compressed = false;
  size_t file_bytes = 0;  // on disk (compressed size for compressed files)
  size_t raw_bytes = 0;   // of the raw form
  StationImage image;
};

struct LoadResult {
  std::optional<LoadedImage> loaded;
  std::string error;    // why the file is not a station image, when `loaded` is empty
  std::string warning;  // about an image that was loaded all the same
};

// A raw image is taken as it is; anything else is expanded as an LZW stream and must then
// hold a raw image. A name with a raw image letter is never expanded, so a damaged raw
// file is reported as such. No more than the largest image file is ever held in memory.
LoadResult load_image_file(const std::string& path);

// The header of an image file, raw or compressed, told apart as load_image_file tells
// them, without its pixels: of a compressed file only the stream's first bytes are
// expanded. None with `error` set when the file holds no station image header.
std::optional<HeaderRecords> read_image_header(const std::string& path, std::string* error);

// The whole content of a file of at most `most` bytes, or none with `error` set.
std::optional<std::vector<uint8_t>> read_whole_file(const std::string& path, std::string* error,
                                                    size_t most = SIZE_MAX);
// Writes a whole file (through a temporary name, so a reader never sees half a file).
bool write_whole_file(const std::string& path, std::span<const uint8_t> bytes, std::string* error);

// The files named: each file as given, and in each directory (and below) the files whose
// names follow the station's image name pattern, sorted by path. A directory that cannot
// be read adds its path and the reason to `errors`.
using PathError = std::pair<std::string, std::string>;
std::vector<std::string> expand_inputs(const std::vector<std::string>& paths,
                                       std::vector<PathError>* errors);

}  // namespace qxfile
