// File naming and whole-file coding of the LZW commands.
#include "qxfile/lzw_files.h"

#include <filesystem>

#include "image/lzw_codec.h"
#include "qxfile/station_file.h"
#include "qxfile/station_names.h"
#include "qxfile/text.h"

namespace qxfile {

namespace fs = std::filesystem;

namespace {

constexpr std::string_view kOtherSuffix = ".lzw";

std::optional<std::string> output_name(std::string_view name, LzwDirection direction) {
  NameKind kind = name_kind(name);
  if (direction == LzwDirection::kCompress)
    return kind == NameKind::kRaw ? compressed_name(name)
                                  : std::string(name) + std::string(kOtherSuffix);
  if (kind == NameKind::kCompressed) return raw_name(name);
  if (name.size() > kOtherSuffix.size() && name.ends_with(kOtherSuffix))
    return std::string(name.substr(0, name.size() - kOtherSuffix.size()));
  return std::nullopt;
}

}  // namespace

std::optional<std::string> lzw_output_path(const std::string& input, const std::string& out,
                                           bool several, LzwDirection direction,
                                           std::string* error) {
  std::error_code ec;
  fs::path result;
  if (!out.empty() && !several && !fs::is_directory(out, ec)) {
    result = out;
  } else {
    std::optional<std::string> name = output_name(base_name(input), direction);
    if (!name) {
      *error = "no station name to expand it to (name the output with -o)";
      return std::nullopt;
    }
    result = (out.empty() ? fs::path(input).parent_path() : fs::path(out)) / *name;
  }
  if (fs::equivalent(result, input, ec) || result == fs::path(input)) {
    *error = "the output would replace the input";
    return std::nullopt;
  }
  return result.string();
}

StepResult lzw_file(const std::string& input, const std::string& output, LzwDirection direction) {
  StepResult result;
  std::optional<std::vector<uint8_t>> bytes = read_whole_file(input, &result.error);
  if (!bytes) return result;
  std::vector<uint8_t> coded;
  if (direction == LzwDirection::kCompress) {
    coded = image::lzw_compress(*bytes);
  } else {
    image::LzwExpanded expanded = image::lzw_expand(*bytes);
    if (!expanded.ok()) {
      result.error = expanded.error;  // "damaged LZW data: ..."
      return result;
    }
    coded = std::move(expanded.bytes);
  }
  if (!write_whole_file(output, coded, &result.error)) return result;
  result.output = strprintf("%s -> %s: %zu -> %zu bytes\n", input.c_str(), output.c_str(),
                            bytes->size(), coded.size());
  return result;
}

}  // namespace qxfile
