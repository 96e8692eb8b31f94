// The CCD of one camera with its shutter, preamplifier and analog chain: a TH 7895B of
// 512 lines of 512 imaging pixels, read through a serial register of 20 pre-scan, 512
// imaging and 20 overscan cells. Light from the scene behind the shutter and dark current
// build up charge; the DSP's clocking moves it (lines into the serial register, cells to
// the output) and each conversion turns the charge at the output into a 14-bit word.
// Line 0 lies next to the serial register; register cell 0 next to the output.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "platform/clock.h"
#include "sim/camera_head.h"
#include "sim/ccd_noise.h"
#include "sim/ccd_physics.h"

namespace sim {

// Fills `rate` with the photo-electron rate (e-/s) of every imaging pixel that camera
// `camera` sees at time t, index line * 512 + column.
using LightSource = std::function<void(platform::MicroTime t, int camera, float* rate)>;

// The CCD's physics (sim/ccd_physics.h) unless a test sets its own.
struct CcdElectronics {
  double bias_adu = kBiasAdu;                 // output with no charge
  double read_noise_e = kReadNoiseElectrons;  // rms, per conversion
  // Gain setting 0 (gain 1) and 1 (gain 4: four times the ADU per electron).
  double electrons_per_adu[2] = {kElectronsPerAdu, kElectronsPerAdu / 4};
  double full_well_e = kFullWellElectrons;  // a pixel's capacity
  double dark_factor = 1;                   // times the CCD's dark current at its temperature (MPP)
  double non_mpp_dark_factor = 20;          // dark current without MPP mode
  bool noise = true;                        // shot and read noise
};

class CcdModel {
 public:
  static constexpr int kLines = 512;
  static constexpr int kColumns = 512;
  static constexpr int kPrescan = 20;
  static constexpr int kOverscan = 20;
  static constexpr int kRegisterCells = kPrescan + kColumns + kOverscan;
  static constexpr uint16_t kMaxWord = static_cast<uint16_t>(kAdcMax);  // 14 data bits

  // Camera `camera`'s CCD (the camera number seeds its noise), at the temperature of
  // `head`, which outlives it.
  CcdModel(int camera, const CameraHead& head);

  // What the lens sees; without one the CCD sits behind a capped lens.
  void set_light_source(LightSource source) { light_source_ = std::move(source); }
  CcdElectronics& electronics() { return electronics_; }

  // As built, with the same electronics and light source: no charge, shutter closed,
  // preamplifier on, gain 0, MPP on, noise from its first value. The wells, the scene's
  // rates and the sums along lines keep their storage.
  void power_on_reset();
  // Empty wells and register at time t, shutter closed.
  void clear(platform::MicroTime t);

  void open_shutter(platform::MicroTime t);
  void close_shutter(platform::MicroTime t);
  bool shutter_open() const { return shutter_open_; }
  void set_preamp(bool on) { preamp_on_ = on; }
  bool preamp_on() const { return preamp_on_; }
  void set_gain(int setting) { gain_ = setting & 1; }
  void set_mpp(bool on) { mpp_ = on; }
  bool mpp() const { return mpp_; }

  // `lines` parallel shifts ending at t: line 0 is added into the serial register, every
  // line moves one down and an empty line enters at the top.
  void parallel_shift(platform::MicroTime t, int lines);
  // `cells` serial shifts; the charge that reaches the output is dumped.
  void serial_discard(int cells);
  // Shifts `binning` cells into the output node and converts their sum.
  uint16_t convert(int binning);
  // `count` conversions, their words into `out`: as so many convert() calls.
  void convert_words(int binning, uint32_t count, uint16_t* out);
  // `count` conversions whose words nobody sees (they are lost on their way): the
  // register and the noise move on exactly as so many convert() calls move them.
  void convert_unseen(int binning, uint32_t count);

  // Charge (e-) in imaging pixel (line, column), up to date at time t; for tests.
  float charge(platform::MicroTime t, int line, int column);

 private:
  // Equal spells of the open shutter between line shifts, the lines moving by the same
  // step between each: light is added to a line only when it leaves the array, the
  // shutter closes or a test looks, summed over such a run in one go.
  struct LightRun {
    int64_t first;               // index of its first spell
    int64_t count;               // spells in it
    platform::MicroTime length;  // of each spell
    int bottom;                  // ring row of line 0 during its first spell
    int step;                    // lines moved between its spells (0 while it has one)
  };

  float* ring_row(int row);  // ring row 0..511, which may then hold charge
  double dark_rate() const;
  void end_light_spell(platform::MicroTime t);
  void expose_row(int row);
  void add_light(float* well, int line, int64_t spells, int step, platform::MicroTime length);
  const double* line_sums(int step);
  float take_dark(int line, platform::MicroTime t);
  void line_into_imaging_cells(float* well, float dark);
  void line_into_register(float* well, float dark, int column, int from, int n);
  void add_to_imaging_cells(const float* darks, int lines);
  void settle_imaging_cells() {
    if (imaging_cells_even_) spread_imaging_charge();
  }
  void spread_imaging_charge();
  void settle_before_taking(uint64_t cells);
  void fill_cells(int first, int n, float charge);
  void empty_first_cells(int n);
  void cells_out(uint64_t n);

  int camera_;
  const CameraHead& head_;
  CcdElectronics electronics_;
  LightSource light_source_;
  std::vector<float> wells_;                     // kLines rows of kColumns, a ring; or none
  std::vector<uint8_t> row_used_;                // per ring row, 1: may hold charge since clear
  int bottom_ = 0;                               // ring row of line 0
  std::vector<platform::MicroTime> dark_since_;  // per ring row: dark current added until
  std::vector<float> light_;                     // the scene's rates while the shutter is open
  bool dark_scene_ = true;                       // no light source: the rates are all 0
  bool shutter_open_ = false;
  platform::MicroTime light_since_ = 0;  // start of the spell under way
  std::vector<LightRun> light_runs_;     // the spells since the shutter opened
  int64_t spells_ = 0;
  int shifts_in_spell_ = 0;
  std::vector<int64_t> exposed_until_;  // per ring row: spells whose light it has
  // Per step s: the sum of rate[l], rate[l + s], rate[l + 2s], ... for every pixel (l, c);
  // the first line_sums_made_ are those of the shutter's opening under way, the rest
  // storage from earlier openings.
  std::vector<std::pair<int, std::vector<double>>> line_sums_;
  size_t line_sums_made_ = 0;
  float register_[kRegisterCells] = {};  // a ring: cell 0 at register_start_
  int register_start_ = 0;
  // Cells kRegisterCells - empty_tail_ and on hold no charge in register_ (the imaging
  // cells, kPrescan to kPrescan + kColumns - 1, may hold an even charge kept aside).
  int empty_tail_ = kRegisterCells;
  // While set, the imaging cells all hold imaging_charge_, whatever register_ says: empty
  // lines moved into empty cells add the same to each, in one go.
  bool imaging_cells_even_ = false;
  float imaging_charge_ = 0;
  float empty_wells_[kColumns] = {};  // an empty line's, for moving it as any other
  bool preamp_on_ = true;
  int gain_ = 0;
  bool mpp_ = true;
  CcdNoise noise_;
};

}  // namespace sim
