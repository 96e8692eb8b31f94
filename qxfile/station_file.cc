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
  // The file size only spares reallocations; it is capped by `most`, and the loop below does the
  // real limiting.
  bytes.reserve(size_t(std::min<uint64_t>(in.size(), most)));
  // An empty chunk ends the loop both at the end of the file and on a failed read; the error text
  // tells the two apart afterwards.
  for (std::span<const uint8_t> chunk; !(chunk = in.next(error)).empty();) {
    // Tested before the insert, so the buffer never passes the limit; a file of exactly `most`
    // bytes is accepted.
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
  // The steps stop at the first failure, so commit is reached only when the whole content was
  // written.
  return out.open(path, error) && out.write(bytes, error) && out.commit(true, error);
}

namespace {

// Expands the LZW stream of an open file, keeping at most `limit` bytes of output.
image::LzwExpanded expand_file(InputFile& in, size_t limit) {
  std::string read_error;
  image::LzwExpanded result = image::lzw_expand_pieces([&] { return in.next(&read_error); }, limit);
  // A read failure outranks whatever the expander made of the stream cut short by it.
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
  // A larger file cannot be raw, but it may be an LZW stream that grew on data that packs badly.
  // It is left unread here and expanded piece by piece below, from its first byte.
  if (in.size() <= largest_raw_file()) {
    bytes = read_all(in, largest_raw_file(), &result.error);
    if (!bytes) return result;
    raw = parse_station_image(*bytes);
  } else {
    raw.error = strprintf("size %llu bytes is more than the largest station image file (%zu)",
                          static_cast<unsigned long long>(in.size()), largest_raw_file());
  }
  // A raw name ends here even when parsing failed. An image exists only if `bytes` was filled, so
  // its size can be taken.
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
    // A name of neither kind gets both reasons, since either form could have been meant.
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

std::optional<HeaderRecords> read_image_header(const std::string& path, std::string* error) {
  NameKind kind = name_kind(base_name(path));
  InputFile in;
  if (!in.open(path, error)) return std::nullopt;
  // This chunk serves twice: as a possible raw header and, failing that, as the first piece of the
  // LZW stream. Nothing more may be read from `in` until it has been fed to the decoder.
  std::span<const uint8_t> first = in.next(error);
  if (!error->empty()) return std::nullopt;
  std::vector<uint8_t> header;
  std::string raw_error;
  if (first.size() >= camera::kHeaderSize) {
    HeaderRecords records = read_header(first);
    raw_error = header_error(records);
    // The binning factors are used only once the header check has passed them; the 0 is never
    // compared.
    size_t expected = raw_error.empty() ? raw_file_size(records.exp.sbin, records.exp.pbin) : 0;
    // Longer files pass up to the largest raw size, as in parse_station_image: with 2x2 binning,
    // from 131584 to 524800 bytes.
    if (raw_error.empty() && (in.size() < expected || in.size() > largest_raw_file()))
      raw_error = strprintf(
          "size %llu bytes does not match its header's %dx%d binning (%zu expected)",
          static_cast<unsigned long long>(in.size()), records.exp.sbin, records.exp.pbin, expected);
    if (raw_error.empty()) return records;
  } else {
    raw_error = strprintf("%llu bytes is too short for a station image (its header alone is 512)",
                          static_cast<unsigned long long>(in.size()));
  }
  if (kind == NameKind::kRaw) {
    *error = raw_error;
    return std::nullopt;
  }
  // Only the header is wanted: the sink refuses the rest, which ends the expansion.
  auto decoder = image::LzwDecoder::create([&](std::span<const uint8_t> piece) {
    // Takes only what the header still lacks: with 500 bytes held, a piece of 100 gives 12.
    size_t take = std::min(piece.size(), camera::kHeaderSize - header.size());
    header.insert(header.end(), piece.begin(), piece.begin() + take);
    return header.size() < camera::kHeaderSize;
  });
  if (!decoder) {
    *error = "no memory to expand the LZW stream";
    return std::nullopt;
  }
  // Stops at the end of the file, at a failed read, or when the decoder takes no more because the
  // header is full or the stream is bad.
  for (std::span<const uint8_t> piece = first; !piece.empty() && decoder->write(piece);
       piece = in.next(error)) {
  }
  std::string verdict = decoder->finish();
  // The decoder's verdict matters only when the header is short; with a full header, stopping
  // early was intended.
  if (header.size() < camera::kHeaderSize) {
    // A read error already noted is kept in preference to the decoder's verdict.
    if (error->empty())
      *error = kind == NameKind::kCompressed
                   ? (verdict.empty() ? "expanded stream is shorter than a header" : verdict)
                   : "not a station image (" + raw_error + ") nor an LZW stream (" +
                         (verdict.empty() ? "too short" : verdict) + ")";
    return std::nullopt;
  }
  // The expanded size stays unknown here, so a file whose header is accepted can still be refused
  // by load_image_file.
  HeaderRecords records = read_header(header);
  if (std::string e = header_error(records); !e.empty()) {
    *error = "expanded stream is not a station image: " + e;
    return std::nullopt;
  }
  error->clear();
  return records;
}

std::vector<std::string> expand_inputs(const std::vector<std::string>& paths,
                                       std::vector<PathError>* errors) {
  std::vector<std::string> files;
  for (const std::string& path : paths) {
    std::error_code ec;
    // A path that does not exist also lands here and is passed on, leaving the failure to whoever
    // opens it.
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
    // Files found before the failure are still returned.
    if (ec) errors->push_back({path, "cannot read the directory: " + ec.message()});
    // Directory order is unspecified, so each directory's finds are sorted on their own; the order
    // of the arguments is kept, and a file reached twice is listed twice.
    std::sort(found.begin(), found.end());
    files.insert(files.end(), found.begin(), found.end());
  }
  return files;
}

}  // namespace qxfile
