// Script execution in machine time.
#include "sim/script_runner.h"

#include <algorithm>

namespace sim {

namespace {

// Times of the clocking, in us.
constexpr platform::MicroTime kDecode = 1;  // fetching one operation
constexpr platform::MicroTime kParallelDiscardLine = 10;
constexpr platform::MicroTime kParallelBinLine = 20;
constexpr platform::MicroTime kSerialShift = 1;
constexpr platform::MicroTime kShutterDelayStep = 10'000;
constexpr platform::MicroTime kMillisecond = 1000;

uint8_t operation(uint32_t word) { return static_cast<uint8_t>(word); }
uint16_t argument(uint32_t word) { return static_cast<uint16_t>(word >> 8); }

}  // namespace

void ScriptRunner::start(platform::MicroTime t, const std::vector<uint32_t>& words,
                         const ScriptSettings& settings) {
  words_.assign(words.begin(), words.end());  // into the storage of the scripts before
  settings_ = settings;
  running_ = true;
  ++starts_and_stops_;
  reads_out_ = std::any_of(words_.begin(), words_.end(),
                           [](uint32_t w) { return operation(w) == OP_SERIAL_CONV; });
  pc_ = 0;
  conversions_left_ = 0;
  serial_binning_ = 1;
  exposure_unit_ = kMillisecond;
  loops_.clear();
  begin_operation(t);
}

void ScriptRunner::power_on_reset() {
  words_.clear();
  settings_ = ScriptSettings{};
  running_ = false;
  reads_out_ = false;
  pc_ = 0;
  due_ = 0;
  ended_ = 0;
  conversions_left_ = 0;
  serial_binning_ = 1;
  exposure_unit_ = kMillisecond;
  loops_.clear();
  pixels_given_ = 0;
  ++starts_and_stops_;
}

platform::MicroTime ScriptRunner::look_ahead(const ScriptRunner& real,
                                             platform::MicroTime horizon) {
  if (followed_ != real.starts_and_stops_) {
    followed_ = real.starts_and_stops_;
    acts_ = false;
    words_.assign(real.words_.begin(), real.words_.end());
    settings_ = real.settings_;
    running_ = real.running_;
    reads_out_ = real.reads_out_;
    pc_ = real.pc_;
    due_ = real.due_;
    ended_ = real.ended_;
    conversions_left_ = real.conversions_left_;
    serial_binning_ = real.serial_binning_;
    exposure_unit_ = real.exposure_unit_;
    loops_.assign(real.loops_.begin(), real.loops_.end());
  }
  while (running_ && due_ <= horizon) {
    if (conversions_left_ > 1) {  // the run's conversions but its last, at their times
      due_ += platform::MicroTime{conversions_left_ - 1} * settings_.pixel_period;
      conversions_left_ = 1;
      continue;
    }
    if (operation(words_[pc_]) == OP_END_DO) pass_like_passes(horizon);
    finish_operation();
  }
  return running_ ? due_ : ended_;
}

// Looking ahead, at the end of a loop's pass (due_): the passes after it that start as it
// did take as long, so as many of them as end by `horizon` go by at once.
void ScriptRunner::pass_like_passes(platform::MicroTime horizon) {
  if (loops_.empty()) return;
  Loop& loop = loops_.back();
  if (loop.passed_at && loop.unit_then == exposure_unit_ && loop.remaining > 1) {
    const platform::MicroTime pass = due_ - *loop.passed_at;  // at least its OP_END_DO
    const auto fit = static_cast<uint64_t>(std::max<platform::MicroTime>(horizon - due_, 0) / pass);
    const auto passes = static_cast<uint32_t>(std::min<uint64_t>(fit, loop.remaining - 1));
    loop.remaining -= passes;
    due_ += platform::MicroTime{passes} * pass;
  }
  loop.passed_at = due_;
  loop.unit_then = exposure_unit_;
}

void ScriptRunner::advance_to(platform::MicroTime now) {
  // Until the sink has had the words it keeps, conversions hand it theirs one by one;
  // past them the ones due whose words it would lose are made without their words.
  std::optional<uint64_t> losing_from;  // pixels_given_ from which on it loses them
  while (running_ && due_ <= now) {
    if (conversions_left_ > 1) {
      if (!losing_from) losing_from = pixels_given_ + sink_.pixels_kept_ahead();
      if (pixels_given_ < *losing_from ? convert_due(now, *losing_from - pixels_given_)
                                       : pass_lost_conversions(now))
        continue;
    }
    finish_operation();
  }
}

// The conversions of the run under way that are due by `now`, at most `limit` of them
// (words the sink keeps) and all but the run's last (which ends the operation as usual),
// their words handed over a batch at a time. False when there were none.
bool ScriptRunner::convert_due(platform::MicroTime now, uint64_t limit) {
  constexpr uint32_t kBatch = 256;
  uint32_t due = static_cast<uint32_t>(
      std::min<uint64_t>({conversions_due(now), conversions_left_ - 1, limit}));
  if (due == 0) return false;
  uint16_t words[kBatch];
  while (due > 0) {
    const uint32_t n = std::min(due, kBatch);
    ccd_.convert_words(serial_binning_, n, words);
    pixels_given_ += n;
    conversions_left_ -= n;
    due_ += platform::MicroTime{n} * settings_.pixel_period;
    due -= n;
    sink_.take_pixels(words, n);
  }
  return true;
}

// The conversions of the run under way that are due by `now` and whose words the sink
// loses, all but the run's last (which ends the operation as usual): the CCD makes them
// without their words. False when there were none.
bool ScriptRunner::pass_lost_conversions(platform::MicroTime now) {
  const uint32_t due = std::min(conversions_due(now), conversions_left_ - 1);
  const uint32_t lost = due > 0 ? sink_.lose_pixels(due) : 0;
  if (lost == 0) return false;
  ccd_.convert_unseen(serial_binning_, lost);
  conversions_left_ -= lost;
  due_ += platform::MicroTime{lost} * settings_.pixel_period;
  return true;
}

// Starts the operation at pc_ at time t: effects at its start, and when it ends.
void ScriptRunner::begin_operation(platform::MicroTime t) {
  if (pc_ >= words_.size()) {
    end(t);
    return;
  }
  const uint32_t word = words_[pc_];
  const platform::MicroTime a = argument(word);
  due_ = t + kDecode;
  switch (operation(word)) {
    case OP_TERMINATE:
      end(t);
      return;
    case OP_EXPOSE_SCALE:
      exposure_unit_ = a * kMillisecond;
      break;
    case OP_EXPOSE:
      due_ += a * exposure_unit_;
      break;
    case OP_OPEN_SHUTTER:  // counts as open once the blades have settled
      due_ += settings_.open_delay * kShutterDelayStep;
      break;
    case OP_CLOSE_SHUTTER:  // no light from the close command on
      if (acts_) ccd_.close_shutter(t);
      due_ += settings_.close_delay * kShutterDelayStep;
      break;
    case OP_PARALLEL_DIS:
      due_ += a * kParallelDiscardLine;
      break;
    case OP_PARALLEL_BIN:
      due_ += a * kParallelBinLine;
      break;
    case OP_SERIAL_DIS:
      due_ += a * kSerialShift;
      break;
    case OP_SET_SER_BIN:
      serial_binning_ = std::max<int>(static_cast<int>(a), 1);
      break;
    case OP_SERIAL_CONV:
      conversions_left_ = static_cast<uint32_t>(a);
      if (a > 0) due_ += settings_.pixel_period;
      break;
    case OP_SET_GAIN:
      if (acts_) ccd_.set_gain(static_cast<int>(a));
      break;
    case OP_PREAMP_ON:
    case OP_PREAMP_OFF:
      if (acts_) ccd_.set_preamp(operation(word) == OP_PREAMP_ON);
      break;
    default:
      if (operation(word) > OP_FLASH) end(t);  // no such operation: the script stops
  }
}

// The operation at pc_ has come to its end (or one of its conversions has) at due_.
void ScriptRunner::finish_operation() {
  const uint32_t word = words_[pc_];
  switch (operation(word)) {
    case OP_OPEN_SHUTTER:
      if (acts_) ccd_.open_shutter(due_);
      break;
    case OP_PARALLEL_DIS:
    case OP_PARALLEL_BIN:
      if (acts_) ccd_.parallel_shift(due_, argument(word));
      break;
    case OP_SERIAL_DIS:
      if (acts_) ccd_.serial_discard(argument(word));
      break;
    case OP_SERIAL_CONV:
      if (conversions_left_ > 0) {
        ++pixels_given_;
        if (acts_) sink_.take_pixel(ccd_.convert(serial_binning_));
        if (--conversions_left_ > 0) {
          due_ += settings_.pixel_period;
          return;
        }
      }
      break;
    case OP_DO_LOOP:
      if (argument(word) == 0) {
        skip_loop_body();
        next_operation();
        return;
      }
      if (loops_.size() == kMaxLoopDepth) {
        end(due_);
        return;
      }
      loops_.push_back(Loop{pc_ + 1, argument(word)});
      break;
    case OP_END_DO:
      end_loop();
      next_operation();
      return;
  }
  ++pc_;
  next_operation();
}

// At an OP_END_DO: back to the loop body while passes remain, else past the loop. An
// OP_END_DO outside any loop is passed over.
void ScriptRunner::end_loop() {
  if (!loops_.empty() && --loops_.back().remaining > 0) {
    pc_ = loops_.back().body;
    return;
  }
  if (!loops_.empty()) loops_.pop_back();
  ++pc_;
}

// At an OP_DO_LOOP of no passes: on to the word after its OP_END_DO.
void ScriptRunner::skip_loop_body() {
  int depth = 0;
  for (++pc_; pc_ < words_.size(); ++pc_) {
    uint8_t op = operation(words_[pc_]);
    if (op == OP_DO_LOOP) ++depth;
    if (op == OP_END_DO && depth-- == 0) break;
  }
  ++pc_;
}

}  // namespace sim
