// The DSP of a controller board and the program the host loads into it. Out of reset the
// DSP runs its bootstrap, which reads program words from the host port until the host
// sets HF0 (or 512 words have come). A valid program (sim/dsp_program_check.h) starts,
// keeps HF2 and HF3 set while it initialises, and then answers the host commands its
// vectors name: 15 stops a script; 19, 20, 26 and 27 take one word (shutter delays, two
// parameters); 21 and 22 choose MPP mode off or on and 25 applies it; 28 stores a script
// (words until OP_TERMINATE), 29 sends it back and 30 runs it (a 30 that comes while a
// script runs stays pending until that script ends, and then runs). While a script runs, HF2 is
// set for a readout (a script that converts pixels) and HF3 for any other; HF3 is also set
// while a script is coming in. Anything else the host sends leaves the DSP stuck with
// both flags set, as a program that has run wild would.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "platform/clock.h"
#include "sim/ccd_model.h"
#include "sim/dsp_program_check.h"
#include "sim/script_runner.h"

namespace sim {

// The DSP's side of its host interface.
class DspHostPort {
 public:
  virtual ~DspHostPort() = default;
  // The vector number of a host command the host has made pending.
  virtual std::optional<int> pending_command() = 0;
  virtual void take_command() = 0;
  // A word the host has written and the DSP had not yet taken.
  virtual std::optional<uint32_t> take_word() = 0;
  // Puts a word for the host unless the last one is still unread.
  virtual bool give_word(uint32_t word) = 0;
  virtual bool hf0() const = 0;
  virtual void set_flags(bool hf2, bool hf3) = 0;
};

// kHang: a loaded program never becomes idle. kWild: a program starts and answers, but
// runs wild (busy for good) as soon as it is told to run a script.
enum class DspFault { kNone, kHang, kWild };

// What makes the DSP fail: its program, and a readout that stops after this many words
// (0: never), as a DSP whose clock stops would: no more words, no more answers, its flags
// left showing a readout under way until the board is reset. It happens once.
struct DspFaults {
  DspFault program = DspFault::kNone;
  uint32_t readout_stops_after = 0;
};

class DspFirmware : private PixelSink {
 public:
  // kFrozen: stopped mid-readout, flags as they were.
  enum class State { kReset, kBootstrap, kStarting, kRunning, kStuck, kFrozen };

  // Its words go to `sink`, which outlives it.
  DspFirmware(DspHostPort& port, CcdModel& ccd, PixelSink& sink, DspFaults faults);

  // As built: held in reset with no program, no script and the host-set values at their
  // defaults (and the readout fault, if set, not yet spent). Leaves the CCD alone.
  void power_on_reset();
  void hold_in_reset(platform::MicroTime t);
  void release(platform::MicroTime t);
  // Reacts to what the host has done and runs the script up to `now`.
  void service(platform::MicroTime now);
  // The same when the host has done nothing since the last service: then only time has
  // passed, which matters to a script that runs (and to a run command waiting for it).
  void advance(platform::MicroTime now) {
    if (state_ == State::kRunning && runner_.running() && !run_waiting_) {
      runner_.advance_to(now);
      update_flags();
    } else {
      service(now);
    }
  }
  // The bootstrap's read of a word the host has just handed over, when that word neither
  // ends the program (the last of kMaxProgramWords) nor meets HF0 set: then it changes
  // nothing but the words taken, as service() would, and the board need not serve the DSP
  // in full for each word of a program load. False (nothing taken) otherwise.
  bool take_boot_word(uint32_t word) {
    if (state_ != State::kBootstrap || boot_words_.size() + 1 >= kMaxProgramWords || port_.hf0())
      return false;
    boot_words_.push_back(word);
    return true;
  }
  // The next time at which the DSP does something on its own.
  std::optional<platform::MicroTime> next_step() const {
    if (state_ == State::kStarting) return ready_at_;
    if (state_ == State::kRunning && runner_.running()) return runner_.next_step();
    return std::nullopt;
  }
  // The same, past the conversions of a readout line: until then a look at the board's
  // flags needs no service. Conversions need none: whoever looks at the board brings them
  // up to date, each at its own time, and no flag changes with them.
  std::optional<platform::MicroTime> next_wake() const {
    if (state_ == State::kRunning && runner_.running())
      return runner_.next_step_beyond_conversions();
    return next_step();
  }
  // The next time at which the host can see the DSP act on its own: its program ready,
  // or the script under way ended (its flags, a run command that waited taken), which the
  // board books as a wake; the steps between change none of its registers. When the
  // script runs on past `horizon`, the end of its first step beyond it, to look on from.
  std::optional<platform::MicroTime> next_visible_step(platform::MicroTime horizon) {
    if (state_ == State::kRunning && runner_.running())
      return lookahead_.look_ahead(runner_, horizon);
    return next_step();
  }
  // The conversions that have come due by `now` (before next_wake()) and are still to be
  // made: their words are on their way into the FIFO.
  uint32_t conversions_due(platform::MicroTime now) const {
    return state_ == State::kRunning ? runner_.conversions_due(now) : 0;
  }
  // When the conversion `n` places after the next one still to be made comes due, if the
  // line under way has it.
  std::optional<platform::MicroTime> conversion_at(uint32_t n) const {
    if (state_ != State::kRunning) return std::nullopt;
    return runner_.conversion_at(n);
  }

  // For tests.
  State state() const { return state_; }
  int speed_code() const { return program_ ? program_->speed_code : -1; }
  const std::vector<uint32_t>& script() const { return script_; }
  const ScriptSettings& settings() const { return settings_; }
  uint32_t parameter_a() const { return parameter_a_; }
  uint32_t parameter_b() const { return parameter_b_; }
  bool script_running() const { return runner_.running(); }

 private:
  enum class Awaiting { kNothing, kOpenDelay, kCloseDelay, kParameterA, kParameterB, kScript };

  void boot(platform::MicroTime t);
  void start_program(platform::MicroTime t);
  // Takes the pending host command, unless it is a run command while a script runs.
  void take_host_command(platform::MicroTime now);
  void host_command(int n, platform::MicroTime t);
  void take_words();
  void send_words();
  void update_flags();
  // PixelSink, for the script runner: the words on their way to the board, which the
  // readout fault counts (it stops at its word, after handing it over).
  void take_pixel(uint16_t word) override;
  uint32_t pixels_kept_ahead() const override;
  void take_pixels(const uint16_t* words, uint32_t count) override;
  uint32_t lose_pixels(uint32_t count) override;

  DspHostPort& port_;
  CcdModel& ccd_;
  PixelSink& sink_;
  ScriptRunner runner_;
  ScriptRunner lookahead_;  // runner_'s script looked at ahead of time
  const DspFaults faults_;
  uint32_t words_until_stop_;  // 0: the readout fault is spent or not set
  State state_ = State::kReset;
  std::vector<uint32_t> boot_words_;
  std::optional<DspProgramInfo> program_;
  platform::MicroTime ready_at_ = 0;
  Awaiting awaiting_ = Awaiting::kNothing;
  std::vector<uint32_t> incoming_script_;
  std::vector<uint32_t> script_;  // the stored script
  bool sending_ = false;
  size_t send_index_ = 0;
  ScriptSettings settings_;
  uint32_t parameter_a_ = 0, parameter_b_ = 0;
  bool mpp_chosen_ = true;
  bool run_waiting_ = false;  // a run command is pending while a script runs
};

}  // namespace sim
