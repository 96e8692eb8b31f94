// Quick-look line and centre mean.
#include "image/quick_look.h"

#include <cstdio>
#include <cstring>

#include "image/ems.h"
#include "platform/console.h"
#include "station/append_file.h"

namespace image {

namespace {

constexpr int kRegion = 512;  // unbinned pixels per line and lines of the imaging region
constexpr int kHalfBox = 8;   // half the side of the centre box, in unbinned pixels

}  // namespace

// With 2 x 2 binning, lines have 256 words and the box is 8 x 8 from line and column 128 - 4 =
// 124. Halving before doubling keeps the sides even: binning 3 gives 2 * (8 / 3) = 4. Binning
// above 8 would give an empty box and a division by zero in centre_mean, hence the limit.
std::optional<CentreBox> centre_box(int sbin, int pbin) {
  if (sbin < 1 || sbin > kHalfBox || pbin < 1 || pbin > kHalfBox) return std::nullopt;
  const int line_words = kRegion / pbin;
  return CentreBox{line_words, kRegion / sbin / 2 - kHalfBox / sbin,
                   line_words / 2 - kHalfBox / pbin, 2 * (kHalfBox / sbin), 2 * (kHalfBox / pbin)};
}

std::optional<uint32_t> centre_mean(int16_t handle, int sbin, int pbin) {
  const std::optional<CentreBox> box = centre_box(sbin, pbin);
  if (!box) return 0;
  const auto [line_words, first_line, first_column, lines, columns] = *box;
  // The box spans at most 16 lines of 512 words, so two consecutive pages hold it.
  const uint32_t first_word = uint32_t(first_line * line_words + first_column);
  const uint32_t first_page = first_word / kEmsPageWords;
  // Both pages are mapped even when the box ends within the first, so a failure on the second also
  // means no mean.
  if (ems_map(0, handle, static_cast<uint16_t>(first_page)) != 0 ||
      ems_map(1, handle, static_cast<uint16_t>(first_page + 1)) != 0)
    return std::nullopt;
  uint32_t sum = 0;
  for (int line = first_line; line < first_line + lines; ++line) {
    for (int column = first_column; column < first_column + columns; ++column) {
      // Word offset from the start of the first mapped page; the quotient below picks physical
      // page 0 or 1.
      uint32_t word = uint32_t(line * line_words + column) - first_page * kEmsPageWords;
      uint16_t value;
      std::memcpy(&value, ems_window(int(word / kEmsPageWords)) + 2 * (word % kEmsPageWords), 2);
      // At most 256 pixels of 65535 add up to 16776960, so the sum cannot overflow.
      sum += value;
    }
  }
  return sum / uint32_t(lines * columns);
}

std::string quick_look_line(int camera, int filter, int seconds, const station::TimeRecord& start,
                            uint32_t mean) {
  char line[64];
  // The widths are minimums: 7 seconds prints as "   7", and a fifth digit would shift the rest of
  // the line.
  std::snprintf(line, sizeof line, "%1d %1d %4d %02d:%02d:%02d %ld\n", camera, filter, seconds,
                start.hour, start.minute, start.second, static_cast<long>(mean));
  return line;
}

void append_quick_look_line(const std::string& path, const std::string& line) {
  auto file = station::AppendFile::open(path, true, 0, nullptr);
  if (!file) {
    platform::con_printf("Could not open quick look file.\n");
    return;
  }
  // A failed append skips the commit, and either failure gives the one message.
  if (!file->append(line) || !file->commit())
    platform::con_printf("Could not write quick look file.\n");
}

}  // namespace image
