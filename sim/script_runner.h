// Runs a camera operation script for the DSP in machine time. Each operation takes the
// time its clocking needs and acts on the CCD when that time has come; each conversion
// hands its word to the pixel sink at the moment the conversion ends (a word the sink
// would lose is counted instead, its conversion made without it). The runner is
// advanced lazily to the current time by whoever looks at the board.
#pragma once

#include <algorithm>
#include <cstdint>
#include <optional>
#include <vector>

#include "platform/clock.h"
#include "sim/ccd_model.h"

namespace sim {

// Operation codes of the DSP programs' scripts: a script word is a 16-bit argument over
// one of them. OP_CLEAR_UNTIL_TRIG, OP_SELECT_I_S, OP_SELECT_S and OP_WAIT_FOR_0 to
// OP_FLASH drive a trigger input, a frame-select line, a diagnostic port and a flash lamp
// that the modelled camera does not have: the runner passes over them.
enum Opcode : uint8_t {
  OP_TERMINATE,
  OP_DO_LOOP,
  OP_END_DO,
  OP_CLEAR_UNTIL_TRIG,
  OP_EXPOSE_SCALE,
  OP_EXPOSE,
  OP_OPEN_SHUTTER,
  OP_CLOSE_SHUTTER,
  OP_SELECT_I_S,
  OP_SELECT_S,
  OP_PARALLEL_DIS,
  OP_PARALLEL_BIN,
  OP_SERIAL_DIS,
  OP_SET_SER_BIN,
  OP_SERIAL_CONV,
  OP_SET_GAIN,
  OP_PREAMP_ON,
  OP_PREAMP_OFF,
  OP_WAIT_FOR_0,
  OP_WAIT_FOR_1,
  OP_EXPOSE_UNTIL_TRIG,
  OP_DIAGNOSTIC_1,
  OP_EXPOSE_WHILE_TRIG,
  OP_FLASH,
};

// What the DSP program sets up around a script.
struct ScriptSettings {
  platform::MicroTime pixel_period = 5;  // one conversion, from the loaded program
  int open_delay = 5;                    // shutter delays, in 10 ms steps
  int close_delay = 5;
};

// Where the conversions' words go, one by one as each conversion ends.
class PixelSink {
 public:
  static constexpr uint32_t kKeepsAll = UINT32_MAX;

  virtual ~PixelSink() = default;
  virtual void take_pixel(uint16_t word) = 0;
  // How many more words it simply keeps, as they come, until something outside the script
  // changes that (past them it loses words, as a full FIFO does, or must see each, as at
  // the word where a readout stops); kKeepsAll when it keeps every word.
  virtual uint32_t pixels_kept_ahead() const { return kKeepsAll; }
  // `count` words in a row, no more than pixels_kept_ahead() said: as so many take_pixel().
  virtual void take_pixels(const uint16_t* words, uint32_t count) {
    for (uint32_t n = 0; n < count; ++n) take_pixel(words[n]);
  }
  // Takes up to `count` words it loses, counted but never made: how many it took (fewer
  // when it must see a word, such as one at which the readout stops).
  virtual uint32_t lose_pixels(uint32_t /*count*/) { return 0; }
};

class ScriptRunner {
 public:
  // `sink` outlives the runner.
  ScriptRunner(CcdModel& ccd, PixelSink& sink) : ccd_(ccd), sink_(sink) {}

  // Starts `words` (24-bit script words) at time t.
  void start(platform::MicroTime t, const std::vector<uint32_t>& words,
             const ScriptSettings& settings);
  void stop() {
    running_ = false;
    ++starts_and_stops_;
  }
  // As built: no script, none run yet (the words' storage is kept).
  void power_on_reset();
  bool running() const { return running_; }
  // The script converts pixels: the DSP then shows itself as reading out.
  bool reads_out() const { return reads_out_; }

  // Carries out every step that ends by `now`.
  void advance_to(platform::MicroTime now);
  // When the next step ends (while running).
  platform::MicroTime next_step() const { return due_; }
  // When the next step other than one conversion of a run of them ends (while running):
  // the conversions between change nothing but what the pixel sink receives.
  platform::MicroTime next_step_beyond_conversions() const {
    return conversions_left_ > 1 ? due_ + (conversions_left_ - 1) * settings_.pixel_period : due_;
  }
  // How many conversions of the run under way have come due by `now` and are not yet made.
  uint32_t conversions_due(platform::MicroTime now) const {
    if (!running_ || conversions_left_ == 0 || now < due_) return 0;
    if (settings_.pixel_period <= 0) return conversions_left_;
    const auto due = static_cast<uint64_t>((now - due_) / settings_.pixel_period) + 1;
    return due < conversions_left_ ? static_cast<uint32_t>(due) : conversions_left_;
  }
  // When the conversion `n` places after the next one still to be made comes due, if the
  // run under way has it.
  std::optional<platform::MicroTime> conversion_at(uint32_t n) const {
    if (!running_ || n >= conversions_left_) return std::nullopt;
    return due_ + platform::MicroTime{n} * std::max<platform::MicroTime>(settings_.pixel_period, 0);
  }
  // When the last script came to its end (once one has).
  platform::MicroTime ended_at() const { return ended_; }

  // Looking ahead: a runner that follows `real`'s script under way without acting on the
  // CCD or the sink (whose words change no step's time), and runs it on to `horizon`.
  // Returns when the script ends, if it ends by then, else when its first step beyond
  // `horizon` ends; the steps looked at stay looked at until `real` starts or stops one.
  platform::MicroTime look_ahead(const ScriptRunner& real, platform::MicroTime horizon);

 private:
  void end(platform::MicroTime t) {
    running_ = false;
    ended_ = t;
  }
  void begin_operation(platform::MicroTime t);
  void finish_operation();
  void end_loop();
  void skip_loop_body();
  void next_operation() { begin_operation(due_); }
  bool convert_due(platform::MicroTime now, uint64_t limit);
  void pass_like_passes(platform::MicroTime horizon);
  bool pass_lost_conversions(platform::MicroTime now);

  struct Loop {
    size_t body;         // index of the loop body's first word
    uint32_t remaining;  // passes still to run, this one included
    // Looking ahead: when the last pass ended, and the exposure unit then. A pass that
    // starts as the one before did (the same unit) takes as long, and so do all after it.
    std::optional<platform::MicroTime> passed_at = std::nullopt;
    platform::MicroTime unit_then = 0;
  };
  static constexpr size_t kMaxLoopDepth = 8;

  CcdModel& ccd_;
  PixelSink& sink_;
  uint64_t pixels_given_ = 0;  // words handed to the sink so far
  std::vector<uint32_t> words_;
  ScriptSettings settings_;
  bool running_ = false;
  bool reads_out_ = false;
  size_t pc_ = 0;                // the operation under way
  platform::MicroTime due_ = 0;  // when it (or its next conversion) ends
  platform::MicroTime ended_ = 0;
  uint32_t conversions_left_ = 0;
  int serial_binning_ = 1;
  platform::MicroTime exposure_unit_ = 1000;  // us per OP_EXPOSE unit
  std::vector<Loop> loops_;
  bool acts_ = true;                // false while looking ahead
  uint64_t starts_and_stops_ = 0;   // scripts started or stopped, for a look-ahead to follow
  uint64_t followed_ = UINT64_MAX;  // the look-ahead's: the real one's count it follows
};

}  // namespace sim
