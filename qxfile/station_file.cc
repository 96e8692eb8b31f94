// Station files from disk: raw or compressed images, whole files, directory scans.
#include "qxfile/station_file.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>

#include "image/lzw_codec.h"
#include "qxfile/station_names.h"
#include "qxfile/text.h"

namespace qxfile {

namespace fs = std::filesystem;

std::optional<std::vector<uint8_t>> read_whole_file(const std::string& path, std::string* error) {
  FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) {
    *error = strprintf("cannot open: %s", std::strerror(errno));
    return std::nullopt;
  }
  std::vector<uint8_t> bytes;
  uint8_t chunk[65536];
  size_t n;
  while ((n = std::fread(chunk, 1, sizeof chunk, f)) > 0)
    bytes.insert(bytes.end(), chunk, chunk + n);
  int read_errno = std::ferror(f) ? errno : 0;
  std::fclose(f);
  if (read_errno) {
    *error = strprintf("cannot read: %s", std::strerror(read_errno));
    return std::nullopt;
  }
  return bytes;
}

bool write_whole_file(const std::string& path, std::span<const uint8_t> bytes, std::string* error) {
  std::string temporary = path + ".part";
  FILE* f = std::fopen(temporary.c_str(), "wb");
  if (!f) {
    *error = strprintf("cannot create %s: %s", temporary.c_str(), std::strerror(errno));
    return false;
  }
  bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
  ok = std::fclose(f) == 0 && ok;
  if (ok && std::rename(temporary.c_str(), path.c_str()) == 0) return true;
  *error = strprintf("cannot write %s: %s", path.c_str(), std::strerror(errno));
  std::remove(temporary.c_str());
  return false;
}

LoadResult load_image_file(const std::string& path) {
  LoadResult result;
  std::optional<std::vector<uint8_t>> bytes = read_whole_file(path, &result.error);
  if (!bytes) return result;
  ParsedImage raw = parse_station_image(*bytes);
  NameKind kind = name_kind(base_name(path));
  if (raw.image || kind == NameKind::kRaw) {
    if (raw.image) result.loaded = LoadedImage{path, false, bytes->size(), std::move(*raw.image)};
    result.error = raw.error;
    return result;
  }
  image::LzwExpanded expanded = image::lzw_expand(*bytes, raw_file_size(1, 1));
  if (!expanded.ok()) {
    result.error =
        kind == NameKind::kCompressed
            ? expanded.error  // "damaged LZW data: ..."
            : "not a station image (" + raw.error + ") nor an LZW stream (" + expanded.error + ")";
    return result;
  }
  ParsedImage inner = parse_station_image(expanded.bytes);
  if (!inner.image) {
    result.error = "expanded stream is not a station image: " + inner.error;
    return result;
  }
  result.loaded = LoadedImage{path, true, bytes->size(), std::move(*inner.image)};
  return result;
}

std::vector<std::string> expand_inputs(const std::vector<std::string>& paths,
                                       std::vector<PathError>* errors) {
  std::vector<std::string> files;
  for (const std::string& path : paths) {
    std::error_code ec;
    if (!fs::is_directory(path, ec)) {
      files.push_back(path);
      continue;
    }
    std::vector<std::string> found;
    for (auto it = fs::recursive_directory_iterator(path, ec); !ec && it != fs::end(it);
         it.increment(ec)) {
      if (it->is_regular_file(ec) && has_image_name_pattern(it->path().filename().string()))
        found.push_back(it->path().string());
    }
    if (ec) errors->push_back({path, "cannot read the directory: " + ec.message()});
    std::sort(found.begin(), found.end());
    files.insert(files.end(), found.begin(), found.end());
  }
  return files;
}

}  // namespace qxfile
