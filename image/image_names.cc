// Image directories, names and sequence counters by exposure type.
#include "image/image_names.h"

#include <cctype>
#include <cstdio>

namespace image {

namespace {

// In exposure-type order, type 1 first.
constexpr ExposureKind kKinds[] = {
    {"AURORAL", 'A', "auroral", true, [](station::DataRecord& r) { return r.auroral_seq; }},
    {"AIRGLOW", 'G', "airglow", true, [](station::DataRecord& r) { return r.airglow_seq; }},
    {"BIAS", 'B', "bias", false, [](station::DataRecord& r) { return r.bias_seq; }},
    {"CALIB", 'C', "calibration", true, [](station::DataRecord& r) { return r.calib_seq; }},
    {"DARK", 'D', "dark current", false, [](station::DataRecord& r) { return r.dark_seq; }},
    {"FLAT", 'F', "flat-field", true, [](station::DataRecord& r) { return r.flat_seq; }},
};
constexpr int kKindCount = sizeof kKinds / sizeof kKinds[0];
static_assert(kKindCount == kExposureTypeCount);
// One run of filter counters per camera, 2 * 5 = 10 in all, which is the layout the index in
// sequence_counter relies on.
static_assert(sizeof station::DataRecord{}.auroral_seq / sizeof(int16_t) == 2 * kFilterCount);
static_assert(sizeof station::DataRecord{}.bias_seq / sizeof(int16_t) == 2);

}  // namespace

const ExposureKind* exposure_kind(int exp_type) {
  // The range test comes before the subtraction, so type 0 never becomes index -1.
  return exp_type >= 1 && exp_type <= kKindCount ? &kKinds[exp_type - 1] : nullptr;
}

const ExposureKind* exposure_kind_of_letter(char letter) {
  // The table's letters are capitals, so folding the argument alone is enough; the cast keeps a
  // negative char out of toupper, where it would be undefined.
  for (const ExposureKind& kind : kKinds)
    if (kind.letter == std::toupper(static_cast<unsigned char>(letter))) return &kind;
  return nullptr;
}

int16_t& sequence_counter(station::DataRecord& record, const ExposureKind& kind, int camera,
                          int filter) {
  // Camera 1, filter 3 gives 5 * 1 + 3 = 8, but plain 1 for bias and dark. Neither number is
  // checked here, so the caller must keep both in range.
  return kind.counters(record)[kind.by_filter ? kFilterCount * camera + filter : camera];
}

int exposure_seconds(uint16_t exp_scale, int32_t exposure) {
  // exp_scale is the unit in milliseconds: 1 (ms), 1000 (s), 60000 (min).
  uint64_t seconds = uint64_t{static_cast<uint32_t>(exposure)} * exp_scale / 1000;
  // The 64-bit product cannot overflow: 20 at scale 60000 is 1200 s and becomes 999. A negative
  // exposure, read as unsigned, turns huge and also ends at 999 unless the scale is 0.
  return seconds > kLastSeconds ? kLastSeconds : static_cast<int>(seconds);
}

std::string image_directory(const ExposureKind& kind, int camera, int filter) {
  std::string directory = std::string(kind.directory) + "\\CAM" + std::to_string(camera) + "\\";
  if (kind.by_filter) directory += "FILT" + std::to_string(filter) + "\\";
  return directory;
}

std::string image_file_name(const ExposureKind& kind, int day, int camera, int filter, int seconds,
                            int sequence) {
  char text[32];
  // Widths pad with blanks that the loop below turns into zeros: day 5, camera 0, filter 0, 10 s,
  // sequence 0 prints "G 500 10.  0" and ends as "G0500010.000".
  std::snprintf(text, sizeof text, "%c%2d%d%d%3d.%3d", kind.letter, day, camera, filter, seconds,
                sequence);
  std::string name = text;
  for (size_t i = 0; i < name.size() && i < 13; ++i) {
    if (name[i] == ' ') name[i] = '0';
  }
  return name;
}

}  // namespace image
