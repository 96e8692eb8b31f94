// Image-file compression on the DOS file layer: names, bit file, reports, fatal ends.
#include "image/lzw_file.h"

#include <algorithm>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <new>

#include "display/video_mode.h"
#include "image/image_names.h"
#include "image/lzw_codec.h"
#include "interp/interp_state.h"
#include "interp/program.h"
#include "platform/console.h"
#include "platform/dos_file.h"
#include "platform/program_exit.h"
#include "platform/text_format.h"
#include "station/command_log.h"

namespace image {

struct BitFile {
  explicit BitFile(std::unique_ptr<platform::DosFile> f)
      : file(std::move(f)), bits([this](std::span<const uint8_t> piece) { return put(piece); }) {}

  // A short write is a full disk: the program ends, leaving the partial file.
  bool put(std::span<const uint8_t> piece) {
    if (file->write(piece.data(), piece.size()) == piece.size()) return true;
    if (closing) LzwFatal("Fatal error in CloseBitFile!\n");
    LzwFatal("Fatal error in OutputBit!\n");
  }

  std::unique_ptr<platform::DosFile> file;
  bool closing = false;  // the last bytes go out from CloseBitFile
  BitWriter bits;
};

namespace {

// A path cut as DOS cuts it: drive and directory, base name, extension (with its dot).
struct PathParts {
  std::string directory, base, extension;
};

PathParts split_path(const std::string& path) {
  size_t name_at = path.find_last_of("\\/:");
  name_at = name_at == std::string::npos ? 0 : name_at + 1;
  size_t dot = path.rfind('.');
  if (dot == std::string::npos || dot < name_at) dot = path.size();
  return {path.substr(0, name_at), path.substr(name_at, dot - name_at), path.substr(dot)};
}

// The compressed file's base name.
std::string compressed_base(std::string base) {
  base[0] = static_cast<char>(base[0] + kCompressedLetterShift);
  return base;
}

constexpr size_t kReadChunk = 64 * 1024;

}  // namespace

void LzwFatal(const char* format, ...) {
  va_list args;
  va_start(args, format);
  std::string message = platform::vformat(format, args);
  va_end(args);
  // The message must be seen: leave the graphics display first.
  display::return_to_text_mode();
  platform::con_printf("Fatal error: %s", message.c_str());
  platform::exit_program(255);
}

std::string compressed_file_path(const std::string& image_path) {
  PathParts parts = split_path(image_path);
  if (parts.base.empty()) return "";
  return parts.directory + compressed_base(parts.base) + parts.extension;
}

int32_t FileLength(const std::string& path) {
  auto file = platform::DosFile::open(path, platform::FileMode::kRead, false);
  if (!file) return 0;
  return static_cast<int32_t>(std::min<int64_t>(file->size(), INT32_MAX));
}

void ReportRatio(const std::string& in_path, const std::string& out_path) {
  int32_t in_bytes = FileLength(in_path);
  if (in_bytes == 0) in_bytes = 1;
  int32_t out_bytes = FileLength(out_path);
  auto ratio = static_cast<int16_t>(100 - int64_t{100} * out_bytes / in_bytes);
  if (interp::console_on == 1) {
    platform::con_printf("\nInput bytes:  %ld   ", static_cast<long>(in_bytes));
    platform::con_printf("Output bytes:  %ld\n", static_cast<long>(out_bytes));
    platform::con_printf("Compression ratio:  %d%%\n", ratio);
  }
  if (station::command_log_is_open()) {
    char line[64];
    std::snprintf(line, sizeof line, "Compression ratio %d%%\n", ratio);
    station::command_log_append(line);
  }
}

std::unique_ptr<BitFile> OpenBitFile(const std::string& path) {
  auto file = platform::DosFile::open(path, platform::FileMode::kCreate, false);
  if (!file) return nullptr;
  return std::unique_ptr<BitFile>(new (std::nothrow) BitFile(std::move(file)));
}

void OutputBit(BitFile& file, uint32_t code, int count) { file.bits.put(code, count); }

void CloseBitFile(std::unique_ptr<BitFile> file) {
  file->closing = true;
  file->bits.close();
  // Only a copy that is on the disk may replace the image file.
  if (!file->file->commit()) LzwFatal("Fatal error in CloseBitFile!\n");
}

int64_t LzwCompress(platform::DosFile& in, BitFile& out) {
  auto encoder = LzwEncoder::create(out.bits, [] {
    if (interp::console_on == 1) platform::con_printf("B");
  });
  if (!encoder) LzwFatal("Error allocating dictionary space");
  static uint8_t chunk[kReadChunk];
  int64_t total = 0;
  while (size_t got = in.read(chunk, sizeof chunk)) {
    encoder->write(std::span<const uint8_t>(chunk, got));
    total += static_cast<int64_t>(got);
  }
  encoder->finish();
  return total;
}

void compress_image_file(const std::string& path) {
  std::string out_path = compressed_file_path(path);
  auto in = platform::DosFile::open(path, platform::FileMode::kRead, false);
  if (!in) LzwFatal("Error opening %s for input\n", path.c_str());
  if (out_path.empty()) LzwFatal("Error opening %s for output\n", path.c_str());
  std::unique_ptr<BitFile> out = OpenBitFile(out_path);
  if (!out) LzwFatal("Error opening %s for output\n", out_path.c_str());
  int64_t read = LzwCompress(*in, *out);
  CloseBitFile(std::move(out));
  // A read that stopped early would make a short copy: the image file must stay.
  if (read != in->size()) LzwFatal("Error reading %s\n", path.c_str());
  in.reset();

  if (station::command_log_is_open()) {
    PathParts parts = split_path(out_path);
    char line[300];
    long bytes = FileLength(out_path);
    if (interp::is_qxb()) {
      std::snprintf(line, sizeof line, "Wrote file %s  %ld bytes\n", parts.base.c_str(), bytes);
    } else {
      std::snprintf(line, sizeof line, "Wrote file %s%s  %ld bytes\n", parts.base.c_str(),
                    parts.extension.c_str(), bytes);
    }
    station::command_log_append(line);
  }
  if (interp::console_on == 1) ReportRatio(path, out_path);
  platform::dos_remove(path);  // a file that stays is no loss
}

}  // namespace image
