// The station's image-file compressor: writes the LZW-compressed copy of an image file next
// to it (the first letter of the name moved on by 13: A1513030.007 becomes N1513030.007),
// logs and reports the sizes, and removes the image file once its copy is safely on disk.
// Every failure ends the program with status 255.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

namespace platform {
class DosFile;
}

namespace image {

// Compresses the image file at a DOS path and removes it. Returns only on success.
void compress_image_file(const std::string& path);

// The compressed file's path for an image file's path: same directory and extension, first
// letter of the base name + 13. Empty when the path has no base name.
std::string compressed_file_path(const std::string& image_path);

// Size in bytes; 0 when the file cannot be opened.
int32_t FileLength(const std::string& path);

// Input and output sizes and the ratio on the console (while it is shown) and the ratio in
// the command log.
void ReportRatio(const std::string& in_path, const std::string& out_path);

// Prints "Fatal error: " and the message on standard output and ends the program (255).
[[noreturn]] void LzwFatal(const char* format, ...) __attribute__((format(printf, 1, 2)));

// The compressed output file. A write that fails ends the program (LzwFatal).
struct BitFile;
// nullptr when the file cannot be created or there is no memory for the object.
std::unique_ptr<BitFile> OpenBitFile(const std::string& path);
// Writes the low `count` (1 to 15) bits of `code`, highest first.
void OutputBit(BitFile& file, uint32_t code, int count);
// Completes the last byte, writes what is held and puts the file on the disk.
void CloseBitFile(std::unique_ptr<BitFile> file);

// Codes the whole input stream into `out`; returns the number of bytes read.
int64_t LzwCompress(platform::DosFile& in, BitFile& out);

}  // namespace image
