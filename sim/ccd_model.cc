// CCD charge, clocking and conversion.
//
// Charge is brought up to date lazily (the scene is taken as steady while the shutter is
// open). While it is open the time between line shifts is a row of spells; a line gets
// the light of the spells it sat through, each at its place in the array then, when it
// reaches the serial register or the shutter closes. A run of many equal spells is summed
// from sums of the rates along the lines, otherwise spell by spell as the light came.
// Dark current, the same in every pixel, is added to a line when the line reaches the
// serial register. Charge transfer is taken as perfect.
#include "sim/ccd_model.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace sim {

namespace {
constexpr double kRegisterWellFactor = 2;  // a register cell holds two pixels' charge
// Runs of up to this many spells are added spell by spell; sums along lines are kept
// for at most kLineSumSteps steps (binning makes a few), other steps go spell by spell.
constexpr int64_t kSpellBySpell = 8;
constexpr size_t kLineSumSteps = 4;
// Up to this many empty lines in a row enter uneven imaging cells as lines of empty wells.
constexpr int kLineByLine = 16;

float light_seconds(platform::MicroTime length) {
  return static_cast<float>(length) / platform::kMicrosPerSecond;
}

// The converter's word for `adu`: rounded half away from zero (as std::lround) and held
// within 0..kMaxWord, without a library call for every conversion.
uint16_t converter_word(double adu) {
  constexpr uint16_t kMax = CcdModel::kMaxWord;
  if (!(adu >= 0.5)) return 0;  // rounds to 0 or below (or is no number)
  if (adu >= kMax - 0.5) return kMax;
  auto whole = static_cast<uint16_t>(adu);        // adu is positive: its floor
  return adu - whole >= 0.5 ? whole + 1 : whole;  // the fraction is exact
}

// Where camera `camera`'s noise starts.
uint64_t noise_seed(int camera) {
  return 0x9E3779B97F4A7C15ull * static_cast<uint64_t>(camera + 1);
}
}  // namespace

CcdModel::CcdModel(int camera, const CameraHead& head)
    : camera_(camera),
      head_(head),
      row_used_(kLines, 0),
      dark_since_(kLines, 0),
      exposed_until_(kLines, 0),
      noise_(noise_seed(camera)) {}

void CcdModel::power_on_reset() {
  clear(0);
  bottom_ = 0;
  spells_ = 0;
  shifts_in_spell_ = 0;
  std::fill(exposed_until_.begin(), exposed_until_.end(), 0);
  line_sums_made_ = 0;
  register_start_ = 0;
  preamp_on_ = true;
  gain_ = 0;
  mpp_ = true;
  noise_ = CcdNoise(noise_seed(camera_));
}

void CcdModel::clear(platform::MicroTime t) {
  for (int row = 0; row < kLines; ++row) {  // only rows looked at hold any
    if (!row_used_[size_t(row)]) continue;
    std::fill_n(&wells_[size_t(row) * kColumns], kColumns, 0.0f);
    row_used_[size_t(row)] = 0;
  }
  std::fill(dark_since_.begin(), dark_since_.end(), t);
  std::fill(std::begin(register_), std::end(register_), 0.0f);
  empty_tail_ = kRegisterCells;
  imaging_cells_even_ = false;
  shutter_open_ = false;
  light_since_ = t;
  light_runs_.clear();
}

void CcdModel::open_shutter(platform::MicroTime t) {
  if (shutter_open_) return;
  light_.resize(size_t{kLines} * kColumns);  // made on the first opening: many runs never open
  dark_scene_ = !light_source_;
  if (light_source_) {
    light_source_(t, camera_, light_.data());
  } else {
    std::fill(light_.begin(), light_.end(), 0.0f);
  }
  shutter_open_ = true;
  light_since_ = t;
  light_runs_.clear();
  spells_ = 0;
  shifts_in_spell_ = 0;
  std::fill(exposed_until_.begin(), exposed_until_.end(), 0);
  line_sums_made_ = 0;
}

void CcdModel::close_shutter(platform::MicroTime t) {
  if (!shutter_open_) return;
  end_light_spell(t);
  for (int row = 0; row < kLines; ++row) expose_row(row);
  shutter_open_ = false;
  light_runs_.clear();
}

float* CcdModel::ring_row(int row) {
  // Made empty on the first look: a machine that never moves charge never needs them.
  if (wells_.empty()) wells_.resize(size_t{kLines} * kColumns);
  row_used_[size_t(row)] = 1;
  return &wells_[size_t(row) * kColumns];
}

double CcdModel::dark_rate() const {
  double rate = electronics_.dark_factor * dark_current(head_.ccd_temperature_c);
  return mpp_ ? rate : rate * electronics_.non_mpp_dark_factor;
}

// The spell under way ends at t (a line is about to move, the shutter to close).
void CcdModel::end_light_spell(platform::MicroTime t) {
  if (!shutter_open_ || t <= light_since_) return;
  const platform::MicroTime length = t - light_since_;
  LightRun* last = light_runs_.empty() ? nullptr : &light_runs_.back();
  if (last && last->length == length && shifts_in_spell_ > 0 &&
      (last->count == 1 || last->step == shifts_in_spell_)) {
    last->step = shifts_in_spell_;
    ++last->count;
  } else {
    light_runs_.push_back(LightRun{spells_, 1, length, bottom_, 0});
  }
  ++spells_;
  shifts_in_spell_ = 0;
  light_since_ = t;
}

// Ring row `row` gets the light of the spells ended since it last got any.
void CcdModel::expose_row(int row) {
  const int64_t from = exposed_until_[size_t(row)];
  if (from == spells_) return;
  exposed_until_[size_t(row)] = spells_;
  if (dark_scene_ && !row_used_[size_t(row)]) return;  // no light into empty wells: still empty
  float* well = ring_row(row);
  for (const LightRun& run : light_runs_) {
    const int64_t begin = std::max(from, run.first);
    const int64_t end = std::min(spells_, run.first + run.count);
    if (begin >= end) continue;
    const int bottom = static_cast<int>((run.bottom + (begin - run.first) * run.step) % kLines);
    add_light(well, (row - bottom + kLines) % kLines, end - begin, run.step, run.length);
  }
}

// Adds to `well` the light of `spells` spells of `length`, the first at `line`, each
// next one `step` lines further down.
void CcdModel::add_light(float* well, int line, int64_t spells, int step,
                         platform::MicroTime length) {
  // The row sat in the array through every spell: each line taken lies in it. Checked here,
  // once: the loops below are written out and left unchecked in the fuzz build
  // (fuzz/sanitizer_ignore.txt), std::min in them spelt out.
  const int64_t last = line - (spells - 1) * step;
  if (spells < 1 || step < 0 || line >= kLines || last < 0) {
    std::fprintf(stderr, "CCD model: light of spells %lld..%lld lines outside the array\n",
                 static_cast<long long>(line), static_cast<long long>(last));
    std::abort();
  }
  const float full = static_cast<float>(electronics_.full_well_e);
  const double* sums = spells > kSpellBySpell ? line_sums(step) : nullptr;
  if (!sums) {
    const float seconds = light_seconds(length);
    const float* rates = light_.data();
    for (int64_t n = 0; n < spells; ++n) {
      const float* rate = &rates[size_t(line - n * step) * kColumns];
      for (int c = 0; c < kColumns; ++c) {
        const float lit = well[c] + rate[c] * seconds;
        well[c] = full < lit ? full : lit;
      }
    }
    return;
  }
  const double seconds = double(length) / platform::kMicrosPerSecond;
  const double* to = &sums[size_t(last) * kColumns];
  const double* past = line + step < kLines ? &sums[size_t(line + step) * kColumns] : nullptr;
  for (int c = 0; c < kColumns; ++c) {
    const double light = (to[c] - (past ? past[c] : 0)) * seconds;
    const float lit = static_cast<float>(well[c] + light);
    well[c] = full < lit ? full : lit;
  }
}

// The rates summed along the lines at `step`, made on first use; none once kLineSumSteps
// steps have theirs.
const double* CcdModel::line_sums(int step) {
  for (size_t n = 0; n < line_sums_made_; ++n)
    if (line_sums_[n].first == step) return line_sums_[n].second.data();
  if (line_sums_made_ == kLineSumSteps) return nullptr;
  if (line_sums_made_ == line_sums_.size()) line_sums_.emplace_back();
  auto& [made_for, sums] = line_sums_[line_sums_made_++];
  made_for = step;
  sums.resize(size_t{kLines} * kColumns);  // every sum is written below
  for (int line = kLines - 1; line >= 0; --line) {
    const float* rate = &light_[size_t(line) * kColumns];
    const double* above = line + step < kLines ? &sums[size_t(line + step) * kColumns] : nullptr;
    double* sum = &sums[size_t(line) * kColumns];
    for (int c = 0; c < kColumns; ++c) sum[c] = rate[c] + (above ? above[c] : 0);
  }
  return sums.data();
}

// The dark charge line `line` has gathered by t, taken into account up to t.
float CcdModel::take_dark(int line, platform::MicroTime t) {
  platform::MicroTime& since = dark_since_[(bottom_ + line) % kLines];
  const float charge = static_cast<float>(dark_rate() * (t - since) / platform::kMicrosPerSecond);
  since = t;
  return charge;
}

// Line 0, with `dark` more in each well, into the register's imaging cells (settled).
void CcdModel::line_into_imaging_cells(float* well, float dark) {
  const int first = (register_start_ + kPrescan) % kRegisterCells;
  const int before_wrap = std::min(kColumns, kRegisterCells - first);
  line_into_register(well, dark, 0, first, before_wrap);
  line_into_register(well, dark, before_wrap, 0, kColumns - before_wrap);
  empty_tail_ = std::min(empty_tail_, kPrescan);
}

// Register cells [from, from + n) take columns [column, column + n) of line 0, with `dark`
// more in each well.
void CcdModel::line_into_register(float* well, float dark, int column, int from, int n) {
  const float full = static_cast<float>(electronics_.full_well_e);
  const float capacity = static_cast<float>(kRegisterWellFactor * electronics_.full_well_e);
  float* cell = &register_[from];
  for (int c = column; c < column + n; ++c, ++cell) {
    // As std::min, written out: the fuzz build leaves this loop unchecked, and calls to
    // checked functions would not be inlined into it (fuzz/sanitizer_ignore.txt).
    const float taken = well[c] + dark;
    const float added = *cell + (full < taken ? full : taken);
    *cell = capacity < added ? capacity : added;
    well[c] = 0;
  }
}

// The same for empty lines, one after the other, with darks[i] more in each of their wells.
// A few go in as lines of empty wells, cell by cell; more in one pass over the cells, each
// cell taking them in turn: cells that hold the same charge end with the same, so each
// charge found among the cells is carried through the lines once.
void CcdModel::add_to_imaging_cells(const float* darks, int lines) {
  if (lines == 0) return;
  const float full = static_cast<float>(electronics_.full_well_e);
  const float capacity = static_cast<float>(kRegisterWellFactor * electronics_.full_well_e);
  if (!imaging_cells_even_ && empty_tail_ >= kRegisterCells - kPrescan) {
    imaging_cells_even_ = true;  // all empty
    imaging_charge_ = 0;
  }
  if (!imaging_cells_even_ && lines <= kLineByLine) {
    for (int n = 0; n < lines; ++n) line_into_imaging_cells(empty_wells_, darks[n]);
    return;
  }
  float charges[kLines];  // what each well of each line gives, as line_into_register takes it
  for (int n = 0; n < lines; ++n) charges[n] = std::min(0.0f + darks[n], full);
  auto carried = [&](float charge) {
    for (int n = 0; n < lines; ++n) charge = std::min(charge + charges[n], capacity);
    return charge;
  };
  if (imaging_cells_even_) {
    imaging_charge_ = carried(imaging_charge_);
    return;
  }
  constexpr int kKept = 16;  // charges remembered with what they become
  uint32_t before[kKept];
  float after[kKept];
  int known = 0;
  const int first = (register_start_ + kPrescan) % kRegisterCells;
  for (int n = 0, cell = first; n < kColumns; ++n) {
    const auto bits = std::bit_cast<uint32_t>(register_[cell]);
    int k = 0;
    while (k < known && before[k] != bits) ++k;
    if (k < known) {
      register_[cell] = after[k];
    } else {
      register_[cell] = carried(register_[cell]);
      if (known < kKept) {
        before[known] = bits;
        after[known++] = register_[cell];
      }
    }
    if (++cell == kRegisterCells) cell = 0;
  }
  empty_tail_ = std::min(empty_tail_, kPrescan);
}

// Puts the imaging cells' even charge into register_, before the cells are taken apart.
void CcdModel::spread_imaging_charge() {
  imaging_cells_even_ = false;
  if (imaging_charge_ == 0) return;  // the cells are as empty as they were
  fill_cells((register_start_ + kPrescan) % kRegisterCells, kColumns, imaging_charge_);
  empty_tail_ = std::min(empty_tail_, kPrescan);
}

// The same before the first `cells` cells leave the register unseen: when they take every
// imaging cell, the even charge goes with them (register_ holds none there).
void CcdModel::settle_before_taking(uint64_t cells) {
  if (imaging_cells_even_ && cells >= uint64_t{kPrescan + kColumns}) {
    imaging_cells_even_ = false;
    return;
  }
  settle_imaging_cells();
}

// Sets `n` cells (n <= kRegisterCells) from cell `first` on, round the ring, to `charge`.
// Plain loops: left unchecked in the fuzz build, as line_into_register; `charge` is a copy,
// which the stores into the register cannot change.
void CcdModel::fill_cells(int first, int n, float charge) {
  const int past_wrap = std::max(first + n - kRegisterCells, 0);
  for (int cell = first; cell < first + n - past_wrap; ++cell) register_[cell] = charge;
  for (int cell = 0; cell < past_wrap; ++cell) register_[cell] = charge;
}

// Empties the first `n` cells (n <= kRegisterCells) as they leave the register unseen.
void CcdModel::empty_first_cells(int n) {
  if (empty_tail_ < kRegisterCells) fill_cells(register_start_, n, 0);  // else all are empty
}

// The first `n` cells have left the register at its output; empty cells follow at its end.
void CcdModel::cells_out(uint64_t n) {
  const uint64_t start = uint64_t(register_start_) + n;
  register_start_ = static_cast<int>(start < kRegisterCells ? start : start % kRegisterCells);
  empty_tail_ = static_cast<int>(std::min<uint64_t>(uint64_t(empty_tail_) + n, kRegisterCells));
}

void CcdModel::parallel_shift(platform::MicroTime t, int lines) {
  end_light_spell(t);
  float empty_darks[kLines];  // the dark charge of each empty line in a row, in turn
  int empty = 0;
  // Past kLines shifts only empty lines move down.
  for (int shift = 0; shift < std::min(lines, kLines); ++shift) {
    if (shutter_open_) expose_row(bottom_);
    const float dark = take_dark(0, t);
    if (row_used_[size_t(bottom_)]) {
      add_to_imaging_cells(empty_darks, empty);
      empty = 0;
      settle_imaging_cells();
      line_into_imaging_cells(ring_row(bottom_), dark);
      row_used_[size_t(bottom_)] = 0;  // it left empty
    } else {
      empty_darks[empty++] = dark;
    }
    exposed_until_[size_t(bottom_)] = spells_;  // the empty line entering at the top
    bottom_ = (bottom_ + 1) % kLines;
    ++shifts_in_spell_;
  }
  add_to_imaging_cells(empty_darks, empty);
}

void CcdModel::serial_discard(int cells) {
  const int n = std::min(cells, kRegisterCells);
  if (n <= 0) return;
  settle_before_taking(uint64_t(n));
  empty_first_cells(n);
  cells_out(n);
}

uint16_t CcdModel::convert(int binning) {
  uint16_t word;
  convert_words(binning, 1, &word);
  return word;
}

void CcdModel::convert_words(int binning, uint32_t count, uint16_t* out) {
  if (count == 0) return;
  // Conversions only take charge away: the cells stay settled. Written out, as is the rest
  // of this loop's work: the fuzz build leaves it unchecked (fuzz/sanitizer_ignore.txt).
  if (imaging_cells_even_) spread_imaging_charge();
  const int cells = std::max(binning, 1);
  const bool noisy = electronics_.noise;
  const double read_variance = electronics_.read_noise_e * electronics_.read_noise_e;
  const double bias = electronics_.bias_adu;
  const double electrons_per_adu = electronics_.electrons_per_adu[gain_];
  // With the preamplifier off no video reaches the converter: only its offset and noise.
  const bool video = preamp_on_;
  int cell = register_start_;
  CcdNoise draws = noise_;  // in registers for the loop
  for (uint32_t word = 0; word < count; ++word) {
    double charge = 0;
    for (int n = cells; n > 0; --n) {
      charge += register_[cell];
      register_[cell] = 0;
      if (++cell == kRegisterCells) cell = 0;
    }
    const double signal = video ? charge : 0;
    const double noise = noisy ? draws.next() * std::sqrt(read_variance + signal) : 0;
    out[word] = converter_word(bias + (signal + noise) / electrons_per_adu);
  }
  noise_ = draws;
  cells_out(uint64_t(cells) * count);
}

void CcdModel::convert_unseen(int binning, uint32_t count) {
  if (count == 0) return;
  const uint64_t cells = uint64_t(std::max(binning, 1)) * count;
  settle_before_taking(cells);
  empty_first_cells(static_cast<int>(std::min<uint64_t>(cells, kRegisterCells)));
  cells_out(cells);
  if (electronics_.noise) noise_.skip(count);
}

float CcdModel::charge(platform::MicroTime t, int line, int column) {
  const int row = (bottom_ + line) % kLines;
  if (shutter_open_) {
    end_light_spell(t);
    expose_row(row);
  }
  double c = ring_row(row)[column];
  c += dark_rate() * (t - dark_since_[size_t(row)]) / platform::kMicrosPerSecond;
  return static_cast<float>(std::min(c, electronics_.full_well_e));
}

}  // namespace sim
