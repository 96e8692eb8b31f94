// DSP bootstrap, program start and host commands.
//
// The real DSP reacts to the host port within a fraction of an ISA bus cycle; the model
// reacts at once, within the access that gives it something to do. A host command stays
// pending in the host interface (CVR's HC bit set) until the DSP takes it: the programs
// take every command at once except the one to run a script, which they take only once
// the script that runs has ended, and then at that very moment.
#include "sim/dsp_firmware.h"

#include <algorithm>

namespace sim {

namespace {

constexpr size_t kScriptCapacity = 256;  // words beyond it are taken and dropped
constexpr platform::MicroTime kProgramInit = 100;
constexpr uint32_t kOpcodeMask = 0xFF;

// Host commands of the controller's programs.
constexpr int kHostInit = 15;  // stops a script that runs or is being sent
constexpr int kHostOpenDelay = 19;
constexpr int kHostCloseDelay = 20;
constexpr int kHostMppOff = 21;
constexpr int kHostMppOn = 22;
constexpr int kHostMppApply = 25;
constexpr int kHostParamA = 26;
constexpr int kHostParamB = 27;
constexpr int kHostLoadScript = 28;
constexpr int kHostSendScript = 29;
constexpr int kHostRunScript = 30;

}  // namespace

DspFirmware::DspFirmware(DspHostPort& port, CcdModel& ccd, PixelSink& sink, DspFaults faults)
    : port_(port),
      ccd_(ccd),
      sink_(sink),
      runner_(ccd, *this),
      lookahead_(ccd, *this),
      faults_(faults),
      words_until_stop_(faults.readout_stops_after) {
  boot_words_.reserve(kMaxProgramWords);
}

void DspFirmware::power_on_reset() {
  runner_.power_on_reset();
  words_until_stop_ = faults_.readout_stops_after;
  state_ = State::kReset;
  boot_words_.clear();
  program_.reset();
  ready_at_ = 0;
  awaiting_ = Awaiting::kNothing;
  incoming_script_.clear();
  script_.clear();
  sending_ = false;
  send_index_ = 0;
  settings_ = ScriptSettings{};
  parameter_a_ = 0;
  parameter_b_ = 0;
  mpp_chosen_ = true;
  run_waiting_ = false;
}

void DspFirmware::take_pixel(uint16_t word) {
  sink_.take_pixel(word);
  if (words_until_stop_ == 0 || --words_until_stop_ > 0) return;
  runner_.stop();
  state_ = State::kFrozen;
}

// The board's, short of the word at which a readout stops.
uint32_t DspFirmware::pixels_kept_ahead() const {
  const uint32_t kept = sink_.pixels_kept_ahead();
  return words_until_stop_ > 0 ? std::min(kept, words_until_stop_ - 1) : kept;
}

void DspFirmware::take_pixels(const uint16_t* words, uint32_t count) {
  sink_.take_pixels(words, count);
  if (words_until_stop_ > 0) words_until_stop_ -= count;  // short of its word
}

uint32_t DspFirmware::lose_pixels(uint32_t count) {
  if (words_until_stop_ > 0) count = std::min(count, words_until_stop_ - 1);
  const uint32_t lost = count > 0 ? sink_.lose_pixels(count) : 0;
  if (words_until_stop_ > 0) words_until_stop_ -= lost;
  return lost;
}

void DspFirmware::hold_in_reset(platform::MicroTime t) {
  state_ = State::kReset;
  runner_.stop();
  ccd_.close_shutter(t);  // the shutter drive lets go
  program_.reset();
  boot_words_.clear();
  script_.clear();
  awaiting_ = Awaiting::kNothing;
  sending_ = false;
  run_waiting_ = false;
  update_flags();
}

void DspFirmware::release(platform::MicroTime t) {
  if (state_ != State::kReset) return;
  state_ = State::kBootstrap;
  service(t);
}

void DspFirmware::service(platform::MicroTime now) {
  if (state_ == State::kBootstrap) boot(now);
  if (state_ == State::kStarting && now >= ready_at_) state_ = State::kRunning;
  if (state_ == State::kRunning) runner_.advance_to(now);
  if (state_ == State::kRunning) {  // a readout that stopped answers nothing more
    take_host_command(now);
    take_words();
    send_words();
  }
  update_flags();
}

void DspFirmware::take_host_command(platform::MicroTime now) {
  auto n = port_.pending_command();
  if (!n) {
    run_waiting_ = false;
    return;
  }
  const bool run = *n == kHostRunScript;
  if (run && runner_.running()) {
    run_waiting_ = true;
    return;
  }
  // A run command that waited is taken when the script before it ended.
  const platform::MicroTime taken = run && run_waiting_ ? runner_.ended_at() : now;
  run_waiting_ = false;
  port_.take_command();
  host_command(*n, taken);
  runner_.advance_to(now);
}

void DspFirmware::boot(platform::MicroTime t) {
  while (boot_words_.size() < kMaxProgramWords) {
    auto word = port_.take_word();
    if (!word) break;
    boot_words_.push_back(*word);
  }
  if (port_.hf0() || boot_words_.size() == kMaxProgramWords) start_program(t);
}

void DspFirmware::start_program(platform::MicroTime t) {
  program_ = check_dsp_program(boot_words_);
  boot_words_.clear();
  if (!program_ || faults_.program == DspFault::kHang) {
    state_ = State::kStuck;
    return;
  }
  state_ = State::kStarting;
  ready_at_ = t + kProgramInit;
  settings_ = ScriptSettings{};
  settings_.pixel_period = program_->pixel_period;
  ccd_.close_shutter(t);
  ccd_.set_preamp(true);
  ccd_.set_gain(0);
  ccd_.set_mpp(true);
  mpp_chosen_ = true;
}

void DspFirmware::host_command(int n, platform::MicroTime t) {
  if (!program_->answers[n & 31]) return;  // its vector holds no handler
  awaiting_ = Awaiting::kNothing;
  switch (n) {
    case kHostInit:
      runner_.stop();
      sending_ = false;
      break;
    case kHostOpenDelay:
      awaiting_ = Awaiting::kOpenDelay;
      break;
    case kHostCloseDelay:
      awaiting_ = Awaiting::kCloseDelay;
      break;
    case kHostMppOff:
    case kHostMppOn:
      mpp_chosen_ = n == kHostMppOn;
      break;
    case kHostMppApply:
      ccd_.set_mpp(mpp_chosen_);
      break;
    case kHostParamA:
      awaiting_ = Awaiting::kParameterA;
      break;
    case kHostParamB:
      awaiting_ = Awaiting::kParameterB;
      break;
    case kHostLoadScript:
      awaiting_ = Awaiting::kScript;
      incoming_script_.clear();
      break;
    case kHostSendScript:
      sending_ = true;
      send_index_ = 0;
      break;
    case kHostRunScript:
      if (faults_.program == DspFault::kWild) {
        state_ = State::kStuck;
        break;
      }
      // A script runs from a copy of its own, so a new one may be stored meanwhile.
      runner_.start(t, script_, settings_);
      break;
  }
}

void DspFirmware::take_words() {
  while (awaiting_ != Awaiting::kNothing) {
    auto word = port_.take_word();
    if (!word) return;
    switch (awaiting_) {
      case Awaiting::kOpenDelay:
        settings_.open_delay = static_cast<int>(*word);
        break;
      case Awaiting::kCloseDelay:
        settings_.close_delay = static_cast<int>(*word);
        break;
      case Awaiting::kParameterA:
        parameter_a_ = *word;
        break;
      case Awaiting::kParameterB:
        parameter_b_ = *word;
        break;
      case Awaiting::kScript:
        if (incoming_script_.size() < kScriptCapacity) incoming_script_.push_back(*word);
        if ((*word & kOpcodeMask) != OP_TERMINATE) continue;
        script_ = incoming_script_;
        break;
      case Awaiting::kNothing:
        break;
    }
    awaiting_ = Awaiting::kNothing;
  }
}

void DspFirmware::send_words() {
  if (!sending_) return;
  if (send_index_ >= script_.size()) {
    sending_ = false;
    return;
  }
  if (port_.give_word(script_[send_index_])) ++send_index_;
}

void DspFirmware::update_flags() {
  switch (state_) {
    case State::kReset:
    case State::kBootstrap:
      port_.set_flags(false, false);
      break;
    case State::kStarting:
    case State::kStuck:
      port_.set_flags(true, true);
      break;
    case State::kFrozen:
      break;
    case State::kRunning: {
      const bool running = runner_.running();
      port_.set_flags(running && runner_.reads_out(),
                      awaiting_ == Awaiting::kScript || (running && !runner_.reads_out()));
      break;
    }
  }
}

}  // namespace sim
