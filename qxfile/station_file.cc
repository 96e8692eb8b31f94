// Station files from disk: raw or compressed images, whole files, directory scans.
#include "qxfile/station_file.h"

#include <algorithm>
#include <filesystem>

#include "image/lzw_codec.h"
#include "qxfile/station_names.h"
#include "qxfile/stream_files.h"
#include "qxfile/text.h"

namespace qxfile {

namespace fs = std::filesystem;

namespace {

// The rest of an open file, of at most `most` bytes.
std::optional<std::vector<uint8_t>> read_all(InputFile& in, size_t most, std::string* error) {
  std::vector<uint8_t> bytes;
  bytes.reserve(size_t(std::min<uint64_t>(in.size(), most)));
  for (std::span<const uint8_t> chunk; !(chunk = in.next(error)).empty();) {
    if (bytes.size() + chunk.size() > most) {
      *error = strprintf("more than %zu bytes", most);
      return std::nullopt;
    }
    bytes.insert(bytes.end(), chunk.begin(), chunk.end());
  }
  if (!error->empty()) return std::nullopt;
  return bytes;
}

}  // namespace

std::optional<std::vector<uint8_t>> read_whole_file(const std::string& path, std::string* error,
                                                    size_t most) {
  InputFile in;
  if (!in.open(path, error)) return std::nullopt;
  return read_all(in, most, error);
}

bool write_whole_file(const std::string& path, std::span<const uint8_t> bytes, std::string* error) {
  OutputFile out;
  return out.open(path, error) && out.write(bytes, error) && out.commit(true, error);
}

namespace {

// Expands the LZW stream of an open file, keeping at most `limit` bytes of output.
image::LzwExpanded expand_file(InputFile& in, size_t limit) {
  std::string read_error;
  image::LzwExpanded result = image::lzw_expand_pieces([&] { return in.next(&read_error); }, limit);
  if (!read_error.empty()) result.error = read_error;
  return result;
}

}  // namespace

LoadResult load_image_file(const std::string& path) {
  LoadResult result;
  NameKind kind = name_kind(base_name(path));
  InputFile in;
  if (!in.open(path, &result.error)) return result;
  std::optional<std::vector<uint8_t>> bytes;
  ParsedImage raw;
  if (in.size() <= largest_raw_file()) {
    bytes = read_all(in, largest_raw_file(), &result.error);
    if (!bytes) return result;
    raw = parse_station_image(*bytes);
  } else {
    raw.error = strprintf("size %llu bytes is more than the largest station image file (%zu)",
                          static_cast<unsigned long long>(in.size()), largest_raw_file());
  }
  if (raw.image || kind == NameKind::kRaw) {
    if (raw.image)
      result.loaded = LoadedImage{path, false, bytes->size(), bytes->size(), std::move(*raw.image)};
    result.error = raw.error;
    result.warning = raw.warning;
    return result;
  }
  image::LzwExpanded expanded =
      bytes ? image::lzw_expand(*bytes, largest_raw_file()) : expand_file(in, largest_raw_file());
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
  result.loaded = LoadedImage{path, true, bytes ? bytes->size() : size_t(in.size()),
                              expanded.bytes.size(), std::move(*inner.image)};
  result.warning = inner.warning;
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
