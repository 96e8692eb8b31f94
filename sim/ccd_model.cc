// CCD charge, clocking and conversion.
//
// Charge is brought up to date lazily: light is integrated over the whole array when the
// shutter closes and before any line moves while it is open (the scene is taken as
// steady while the shutter is open); dark current, the same in every pixel, is added to a
// line when the line reaches the serial register. Charge transfer is taken as perfect.
#include "sim/ccd_model.h"

#include <algorithm>
#include <cmath>

namespace sim {

namespace {
constexpr double kRegisterWellFactor = 2;  // a register cell holds two pixels' charge

// The converter's word for `adu`: rounded half away from zero (as std::lround) and held
// within 0..kMaxWord, without a library call for every conversion.
uint16_t converter_word(double adu) {
  constexpr uint16_t kMax = CcdModel::kMaxWord;
  if (!(adu >= 0.5)) return 0;  // rounds to 0 or below (or is no number)
  if (adu >= kMax - 0.5) return kMax;
  auto whole = static_cast<uint16_t>(adu);        // adu is positive: its floor
  return adu - whole >= 0.5 ? whole + 1 : whole;  // the fraction is exact
}
}  // namespace

CcdModel::CcdModel(int camera, const CameraHead& head)
    : camera_(camera),
      head_(head),
      dark_since_(kLines, 0),
      random_state_(0x9E3779B97F4A7C15ull * static_cast<uint64_t>(camera + 1)) {}

void CcdModel::clear(platform::MicroTime t) {
  std::fill(wells_.begin(), wells_.end(), 0.0f);  // none before the first look at a line
  std::fill(dark_since_.begin(), dark_since_.end(), t);
  std::fill(std::begin(register_), std::end(register_), 0.0f);
  shutter_open_ = false;
  light_since_ = t;
}

void CcdModel::open_shutter(platform::MicroTime t) {
  if (shutter_open_) return;
  light_.resize(size_t{kLines} * kColumns);  // made on the first opening: many runs never open
  if (light_source_) {
    light_source_(t, camera_, light_.data());
  } else {
    std::fill(light_.begin(), light_.end(), 0.0f);
  }
  shutter_open_ = true;
  light_since_ = t;
}

void CcdModel::close_shutter(platform::MicroTime t) {
  integrate_light(t);
  shutter_open_ = false;
}

float* CcdModel::line_at(int line) {
  // Made empty on the first look: a machine that never moves charge never needs them.
  if (wells_.empty()) wells_.resize(size_t{kLines} * kColumns);
  return &wells_[size_t((bottom_ + line) % kLines) * kColumns];
}

double CcdModel::dark_rate() const {
  double rate = electronics_.dark_factor * dark_current(head_.ccd_temperature_c);
  return mpp_ ? rate : rate * electronics_.non_mpp_dark_factor;
}

void CcdModel::integrate_light(platform::MicroTime t) {
  if (!shutter_open_ || t <= light_since_) return;
  const float seconds = static_cast<float>(t - light_since_) / platform::kMicrosPerSecond;
  const float full = static_cast<float>(electronics_.full_well_e);
  for (int line = 0; line < kLines; ++line) {
    float* well = line_at(line);
    const float* rate = &light_[size_t(line) * kColumns];
    for (int c = 0; c < kColumns; ++c) well[c] = std::min(well[c] + rate[c] * seconds, full);
  }
  light_since_ = t;
}

void CcdModel::add_dark(int line, platform::MicroTime t) {
  platform::MicroTime& since = dark_since_[(bottom_ + line) % kLines];
  const float charge = static_cast<float>(dark_rate() * (t - since) / platform::kMicrosPerSecond);
  const float full = static_cast<float>(electronics_.full_well_e);
  float* well = line_at(line);
  for (int c = 0; c < kColumns; ++c) well[c] = std::min(well[c] + charge, full);
  since = t;
}

void CcdModel::parallel_shift(platform::MicroTime t, int lines) {
  integrate_light(t);
  const float capacity = static_cast<float>(kRegisterWellFactor * electronics_.full_well_e);
  // Past kLines shifts only empty lines move down.
  for (int shift = 0; shift < std::min(lines, kLines); ++shift) {
    add_dark(0, t);
    float* well = line_at(0);
    for (int c = 0; c < kColumns; ++c) {
      float& cell = register_[(register_start_ + kPrescan + c) % kRegisterCells];
      cell = std::min(cell + well[c], capacity);
      well[c] = 0;
    }
    bottom_ = (bottom_ + 1) % kLines;
  }
}

void CcdModel::serial_discard(int cells) {
  for (int n = std::min(cells, kRegisterCells); n > 0; --n) {
    register_[register_start_] = 0;
    register_start_ = (register_start_ + 1) % kRegisterCells;
  }
}

uint16_t CcdModel::convert(int binning) {
  double charge = 0;
  for (int n = std::max(binning, 1); n > 0; --n) {
    charge += register_[register_start_];
    register_[register_start_] = 0;
    register_start_ = (register_start_ + 1) % kRegisterCells;
  }
  // With the preamplifier off no video reaches the converter: only its offset and noise.
  const double signal = preamp_on_ ? charge : 0;
  double noise = 0;
  if (electronics_.noise) {
    const double read = electronics_.read_noise_e;
    noise = gaussian() * std::sqrt(read * read + signal);
  }
  const double adu =
      electronics_.bias_adu + (signal + noise) / electronics_.electrons_per_adu[gain_];
  return converter_word(adu);
}

float CcdModel::charge(platform::MicroTime t, int line, int column) {
  const float* well = line_at(line);
  double c = well[column];
  c += dark_rate() * (t - dark_since_[(bottom_ + line) % kLines]) / platform::kMicrosPerSecond;
  if (shutter_open_)
    c += light_[size_t(line) * kColumns + column] * double(t - light_since_) /
         platform::kMicrosPerSecond;
  return static_cast<float>(std::min(c, electronics_.full_well_e));
}

double CcdModel::gaussian() {
  if (has_spare_) {
    has_spare_ = false;
    return spare_gaussian_;
  }
  auto uniform = [this] {
    random_state_ ^= random_state_ >> 12;
    random_state_ ^= random_state_ << 25;
    random_state_ ^= random_state_ >> 27;
    return ((random_state_ * 0x2545F4914F6CDD1Dull) >> 11) * 0x1.0p-53 + 0x1.0p-54;
  };
  const double r = std::sqrt(-2 * std::log(uniform()));
  const double angle = 2 * M_PI * uniform();
  spare_gaussian_ = r * std::sin(angle);
  has_spare_ = true;
  return r * std::cos(angle);
}

}  // namespace sim
