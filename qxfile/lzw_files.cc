// File naming and streamed coding of the LZW commands.
#include "qxfile/lzw_files.h"

#include <filesystem>
#include <memory>

#include "image/lzw_codec.h"
#include "qxfile/overlapped_io.h"
#include "qxfile/parallel_expand.h"
#include "qxfile/station_names.h"
#include "qxfile/stream_files.h"
#include "qxfile/text.h"

namespace qxfile {

namespace fs = std::filesystem;

namespace {

constexpr std::string_view kOtherSuffix = ".lzw";

// Compressing finds a name for any input: a name that isn't a raw station name, such as
// "notes.txt", becomes "notes.txt.lzw". Expanding gives none unless the name is a compressed
// station name or carries the suffix.
std::optional<std::string> output_name(std::string_view name, LzwDirection direction) {
  NameKind kind = name_kind(name);
  if (direction == LzwDirection::kCompress)
    return kind == NameKind::kRaw ? compressed_name(name)
                                  : std::string(name) + std::string(kOtherSuffix);
  if (kind == NameKind::kCompressed) return raw_name(name);
  // The strict size test keeps a file called just ".lzw" from expanding to an empty name.
  if (name.size() > kOtherSuffix.size() && name.ends_with(kOtherSuffix))
    return std::string(name.substr(0, name.size() - kOtherSuffix.size()));
  return std::nullopt;
}

// From this size on the disk's work overlaps the coder's, on threads of their own.
constexpr uint64_t kOverlapFrom = 4 << 20;

// Streams the input through the coder into the output; the sizes in and out, or `error`.
bool code_stream(InputFile& file_in, OutputFile& file_out, LzwDirection direction, unsigned jobs,
                 uint64_t* in_bytes, uint64_t* out_bytes, std::string* error) {
  const bool overlap = file_in.size() >= kOverlapFrom;
  // Only expansion is split over threads; compression goes through the single coder below whatever
  // `jobs` says.
  if (overlap && jobs > 1 && direction == LzwDirection::kExpand)
    return expand_in_parallel(file_in, file_out, jobs, in_bytes, out_bytes, error);
  ReadAhead in(file_in, overlap);
  WriteBehind out(file_out, overlap);
  std::string write_error;
  // With a writer thread, true means only that the piece was queued. A disk error shows up at a
  // later piece or at out.finish().
  auto sink = [&](std::span<const uint8_t> piece) { return out.write(piece, &write_error); };
  std::string read_error;
  std::string verdict;
  if (direction == LzwDirection::kCompress) {
    auto bits = std::make_unique<image::BitWriter>(sink);
    auto encoder = image::LzwEncoder::create(*bits);
    if (!encoder) {
      *error = "no memory for the LZW dictionary";
      return false;
    }
    // An empty chunk is either the end of the input or a read error, told apart later by
    // `read_error`. The bits->ok() test stops the loop once the sink has refused output.
    for (std::span<const uint8_t> chunk; !(chunk = in.next(&read_error)).empty() && bits->ok();) {
      encoder->write(chunk);
      *in_bytes += chunk.size();
    }
    // The order matters: the encoder puts its last codes into `bits` before that is closed, and
    // the byte count is read after both.
    encoder->finish();
    bits->close();
    *out_bytes = bits->bytes_out();
  } else {
    auto decoder = image::LzwDecoder::create(sink);
    if (!decoder) {
      *error = "no memory to expand the LZW data";
      return false;
    }
    for (std::span<const uint8_t> chunk; !(chunk = in.next(&read_error)).empty();) {
      *in_bytes += chunk.size();
      if (!decoder->write(chunk)) break;
    }
    verdict = decoder->finish();  // "damaged LZW data: ..." when not the sink's refusal
    *out_bytes = decoder->bytes_out();
  }
  // Finishing joins the writer thread, so it must come before `write_error` is judged. A read
  // error is reported first, since input cut short can also make the decoder complain, and the
  // decoder's verdict comes last.
  if (!out.finish(&write_error) && write_error.empty()) write_error = "cannot write";
  *error = !read_error.empty() ? read_error : !write_error.empty() ? write_error : verdict;
  return error->empty();
}

}  // namespace

bool names_output_directory(const std::string& out, bool several) {
  std::error_code ec;
  // With several inputs `out` counts as a directory even if it doesn't exist yet. The error code
  // keeps is_directory from throwing, and a missing path gives false.
  return !out.empty() && out != "-" && (several || out.ends_with('/') || fs::is_directory(out, ec));
}

std::optional<std::string> lzw_output_path(const std::string& input, const std::string& out,
                                           bool several, LzwDirection direction,
                                           std::string* error) {
  if (out == "-" && !several) return out;
  std::error_code ec;
  fs::path result;
  if (!out.empty() && !names_output_directory(out, several)) {
    result = out;
  } else {
    std::optional<std::string> name = output_name(base_name(input), direction);
    if (!name) {
      *error = "no station name to expand it to (name the output with -o)";
      return std::nullopt;
    }
    // Without `out`, "data/x.lzw" expands to "data/x"; an input with no directory part has an
    // empty parent, leaving the bare name.
    result = (out.empty() ? fs::path(input).parent_path() : fs::path(out)) / *name;
  }
  // equivalent() catches another spelling or a link to the same file, but reports an error and
  // false when the output doesn't exist; the plain comparison still catches identical paths.
  if (fs::equivalent(result, input, ec) || result == fs::path(input)) {
    *error = "the output would replace the input";
    return std::nullopt;
  }
  return result.string();
}

StepResult lzw_file(const std::string& input, const std::string& output, LzwDirection direction,
                    bool replace, unsigned jobs) {
  StepResult result;
  InputFile in;
  if (!in.open(input, &result.error)) return result;
  std::error_code ec;
  // symlink_status doesn't follow links, so a dangling link also counts as an existing output.
  // Checking here refuses before any coding is done.
  if (!replace && output != "-" && fs::exists(fs::symlink_status(output, ec))) {
    result.error = already_exists_message(output);
    return result;
  }
  OutputFile out;
  uint64_t in_bytes = 0, out_bytes = 0;
  // Each step runs only if the one before succeeded, so the output is committed only after the
  // whole stream has been coded and written.
  if (!out.open(output, &result.error) ||
      !code_stream(in, out, direction, jobs, &in_bytes, &out_bytes, &result.error) ||
      !out.commit(replace, &result.error))
    return result;
  if (output == "-") return result;  // standard output carries the data alone
  result.output = strprintf("%s -> %s: %llu -> %llu bytes\n", input.c_str(), output.c_str(),
                            static_cast<unsigned long long>(in_bytes),
                            static_cast<unsigned long long>(out_bytes));
  return result;
}

}  // namespace qxfile
