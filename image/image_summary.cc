// Centre mean and saturated fraction, page by page.
#include "image/image_summary.h"

#include <algorithm>
#include <cstring>
#include <optional>

#include "image/ems.h"
#include "image/quick_look.h"

namespace image {

namespace {
constexpr unsigned kStationDataBits = 14;
}  // namespace

uint16_t converter_ceiling(const camera::CAM_SYS& sys) {
  unsigned data_bits = sys.data_bits();
  // A width outside 1 to 16 falls back to 14 bits, giving 16383; 12 bits give 4095. The bound of
  // 16 also keeps the result within uint16_t.
  if (data_bits < 1 || data_bits > 16) data_bits = kStationDataBits;
  return static_cast<uint16_t>((1u << data_bits) - 1);
}

ImageSummary::ImageSummary(int sbin, int pbin, uint32_t words, uint16_t ceiling)
    : sbin_(sbin), pbin_(pbin), words_(words), ceiling_(ceiling) {}

void ImageSummary::add_page(int index, const uint8_t* page) {
  const uint32_t first = uint32_t(index) * kEmsPageWords;
  if (first >= words_) return;  // what an earlier readout left behind
  // The last page may be part full: a 4096-word image uses half of its 8192-word page, and the
  // rest must not count as pixels.
  const uint32_t count = std::min(kEmsPageWords, words_ - first);
  auto word = [page](uint32_t i) {
    uint16_t value;
    // Copied byte by byte because the page pointer need not be aligned for 16-bit reads.
    std::memcpy(&value, page + 2 * i, 2);
    return value;
  };
  for (uint32_t i = 0; i < count; ++i)
    if (word(i) >= ceiling_) ++saturated_;
  seen_ += count;
  const std::optional<CentreBox> box = centre_box(sbin_, pbin_);
  if (!box) return;
  for (int line = box->first_line; line < box->first_line + box->lines; ++line) {
    for (int column = box->first_column; column < box->first_column + box->columns; ++column) {
      const uint32_t at = uint32_t(line * box->line_words + column);
      // The box can span several pages; each page adds just the words it holds, so every page has
      // to pass exactly once for the sum to be right.
      if (at < first || at >= first + count) continue;
      box_sum_ += word(at - first);
    }
  }
}

uint32_t ImageSummary::centre_mean() const {
  const std::optional<CentreBox> box = centre_box(sbin_, pbin_);
  if (!box) return 0;
  // Divides by the full box, dropping the fraction, so the mean holds only after the last page
  // covering the box.
  return box_sum_ / uint32_t(box->lines * box->columns);
}

double ImageSummary::saturated_fraction() const { return seen_ ? double(saturated_) / seen_ : 0; }

}  // namespace image
