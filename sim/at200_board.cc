// AT200 board registers.
#include "sim/at200_board.h"

#include <algorithm>

namespace sim {

namespace {

// Register offsets from the board's base port.
constexpr uint16_t kFifoData = 0;
constexpr uint16_t kFifoStatus = 1;
constexpr uint16_t kControl = 3;
constexpr uint16_t kRate = 6;
constexpr uint16_t kIcr = 8;
constexpr uint16_t kCvr = 9;
constexpr uint16_t kIsr = 10;
constexpr uint16_t kIvr = 11;
constexpr uint16_t kPresence = 12;  // unused by the host interface: reads 0 (a board is there)
constexpr uint16_t kTxHigh = 13;    // transmit (write) / receive (read) word, high byte first
constexpr uint16_t kTxMiddle = 14;
constexpr uint16_t kTxLow = 15;

constexpr uint8_t kFifoNotFull = 0x80;  // clear once the FIFO has filled
constexpr uint8_t kFifoNotEmpty = 0x40;
constexpr uint8_t kFifoBelowHalf = 0x20;
constexpr uint8_t kControlFifoRun = 0x01;
constexpr uint8_t kControlDspRun = 0x04;
constexpr uint8_t kIcrRreq = 0x01;
constexpr uint8_t kIcrTreq = 0x02;
constexpr uint8_t kIcrHf0 = 0x08;
constexpr uint8_t kCvrPending = 0x80;  // HC: a host command is pending
constexpr uint8_t kCvrVector = 0x1F;
constexpr uint8_t kCvrReset = 0x12;
constexpr uint8_t kIvrReset = 0x0F;
constexpr uint8_t kIsrRxdf = 0x01;
constexpr uint8_t kIsrTxde = 0x02;
constexpr uint8_t kIsrTrdy = 0x04;
constexpr uint8_t kIsrHf2 = 0x08;
constexpr uint8_t kIsrHf3 = 0x10;
constexpr uint8_t kIsrHreq = 0x80;
constexpr uint8_t kOpenBus = 0xFF;  // offsets the board does not decode for reading

// How far ahead the board looks for the end of a script that runs: about one idle jump of
// a virtual clock, so that a script without end costs one wake for so long.
constexpr platform::MicroTime kLookAhead = 10'000;

}  // namespace

At200Board::At200Board(platform::Machine& machine, int camera, const CameraHead& head,
                       DspFaults faults)
    : machine_(machine), ccd_(camera, head), dsp_(*this, ccd_, *this, faults) {
  power_on_reset();
}

// The booked event captures this board, so it must not outlive it.
At200Board::~At200Board() { machine_.events.cancel(wake_); }

void At200Board::power_on_reset() {
  const platform::MicroTime now = machine_.clock.now();
  machine_.events.cancel(wake_);
  wake_ = 0;
  waking_ = false;
  wake_at_ = 0;
  host_moved_ = true;
  next_step_ = 0;
  quiet_until_ = 0;
  steady_until_ = 0;
  served_at_ = 0;
  regs_ = Registers{};
  reset_host_interface();
  fifo_.power_on_reset();
  ccd_.power_on_reset();
  ccd_.clear(now);
  dsp_.power_on_reset();
  dsp_.hold_in_reset(now);
}

// The DSP's reset holds its host interface at these values too.
void At200Board::reset_host_interface() {
  regs_.icr = 0;
  regs_.cvr = kCvrReset;
  regs_.ivr = kIvrReset;
  regs_.tx = 0;
  regs_.rx = 0;
  regs_.txde = true;
  regs_.rxdf = false;
  regs_.hf2 = false;
  regs_.hf3 = false;
}

uint8_t At200Board::read8(uint16_t offset) {
  if (offset == kFifoData) {
    catch_up();
  } else {
    catch_up_flags();
  }
  uint8_t value = kOpenBus;
  switch (offset) {
    case kFifoData:
      value = static_cast<uint8_t>(fifo_.pop());
      break;
    case kFifoStatus:
      value = read_fifo_status();
      break;
    case kControl:
      value = regs_.control;
      break;
    case kIcr:
      value = regs_.icr;
      break;
    case kCvr:
      value = regs_.cvr;
      break;
    case kIsr:
      value = read_isr();
      break;
    case kIvr:
      value = regs_.ivr;
      break;
    case kPresence:
      value = 0;
      break;
    case kTxHigh:
      value = static_cast<uint8_t>(regs_.rx >> 16);
      break;
    case kTxMiddle:
      value = static_cast<uint8_t>(regs_.rx >> 8);
      break;
    case kTxLow:  // reading the low byte completes the transfer of a word waiting
      value = static_cast<uint8_t>(regs_.rx);
      if (regs_.rxdf) {
        regs_.rxdf = false;
        host_moved_ = true;
      }
      break;
  }
  if (host_moved_) serve_dsp();  // caught up with time above: only the host's doing is new
  return value;
}

// Only the writes the DSP sees (control, ICR with HF0, a host command, a word handed over)
// give it something to react to; the rate, the vector and the first two bytes of a word
// change nothing it looks at, so it is not served again for them.
void At200Board::write8(uint16_t offset, uint8_t value) {
  catch_up();
  switch (offset) {
    case kControl:
      write_control(value);
      host_moved_ = true;
      break;
    case kRate:
      regs_.rate = value;
      break;
    case kIcr:
      regs_.icr = value;
      host_moved_ = true;
      break;
    case kCvr:
      regs_.cvr = value;
      host_moved_ = true;
      break;
    case kIvr:
      regs_.ivr = value;
      break;
    case kTxHigh:
      regs_.tx = (regs_.tx & 0x00FFFF) | uint32_t{value} << 16;
      break;
    case kTxMiddle:
      regs_.tx = (regs_.tx & 0xFF00FF) | uint32_t{value} << 8;
      break;
    case kTxLow:  // writing the low byte hands the word over
      regs_.tx = (regs_.tx & 0xFFFF00) | value;
      // A word of a program load that the bootstrap only takes: served as it would be.
      if (dsp_.take_boot_word(regs_.tx)) {
        served_at_ = machine_.clock.now();
        break;
      }
      regs_.txde = false;
      host_moved_ = true;
      break;
  }
  if (host_moved_) serve_dsp();  // caught up with time above: only the host's doing is new
}

uint16_t At200Board::read16(uint16_t offset) {
  if (offset != kFifoData) return PortDevice::read16(offset);
  catch_up();
  uint16_t word = fifo_.pop();
  catch_up();
  return word;
}

void At200Board::read16_block(uint16_t offset, uint16_t* out, size_t count) {
  if (offset != kFifoData) {
    // The block's reads all come at one time: after the first, the board has caught up
    // and every other register reads the same again, unless a read takes a word of the
    // DSP's (the low byte of the word from it, which the pair at 14 reads too).
    if (offset == kTxMiddle || offset == kTxLow)
      return PortDevice::read16_block(offset, out, count);
    if (count > 0) std::fill_n(out, count, read16(offset));
    return;
  }
  catch_up();
  fifo_.pop_block(out, count);
  catch_up();
}

std::optional<platform::MicroTime> At200Board::reads_steady_until(uint16_t offset,
                                                                  platform::MicroTime since) {
  // A data or low-byte read takes a word; after the host's doings the DSP reacts first;
  // since a service the registers may read otherwise than at `since`.
  if (offset == kFifoData || offset == kTxLow || host_moved_ || served_at_ > since)
    return std::nullopt;
  // The FIFO status changes with the conversion that crosses its next mark, or else with
  // the DSP's next step beyond them; the rest only with a step the host can see.
  if (offset != kFifoStatus) return steady_until_;
  if (!(regs_.control & kControlFifoRun)) return quiet_until_;
  const uint32_t due = dsp_.conversions_due(since);
  const size_t count = fifo_.count() + due;
  constexpr size_t kHalf = PixelFifo::kCapacity / 2;
  if (fifo_.filled() || count >= PixelFifo::kCapacity) return quiet_until_;  // latched
  const size_t mark = count == 0 ? 1 : count < kHalf ? kHalf : PixelFifo::kCapacity;
  const std::optional<platform::MicroTime> crossing =
      dsp_.conversion_at(static_cast<uint32_t>(due + (mark - count) - 1));
  return crossing ? std::min(*crossing, quiet_until_) : quiet_until_;
}

void At200Board::serve_dsp() {
  if (host_moved_) {
    dsp_.service(machine_.clock.now());
  } else {
    dsp_.advance(machine_.clock.now());
  }
  host_moved_ = false;
  served_at_ = machine_.clock.now();
  constexpr platform::MicroTime kNever = std::numeric_limits<platform::MicroTime>::max();
  next_step_ = dsp_.next_step().value_or(kNever);
  quiet_until_ = dsp_.next_wake().value_or(kNever);
  const std::optional<platform::MicroTime> wake =
      dsp_.next_visible_step(machine_.clock.now() + kLookAhead);
  steady_until_ = wake.value_or(kNever);
  book_wake(wake);
}

void At200Board::book_wake(std::optional<platform::MicroTime> when) {
  if (wake_ != 0 && when == wake_at_) return;  // booked already
  if (!when) {
    if (wake_ != 0) machine_.events.cancel(wake_);
    wake_ = 0;
    return;
  }
  wake_at_ = *when;
  if (wake_ != 0) wake_ = machine_.events.reschedule(wake_, *when);  // moved, if still booked
  if (wake_ == 0 && waking_) wake_ = machine_.events.schedule_again(*when);  // the wake's next
  if (wake_ == 0) {
    wake_ = machine_.events.schedule(*when, [this] {
      wake_ = 0;
      waking_ = true;
      catch_up();
      waking_ = false;
    });
  }
}

uint8_t At200Board::read_isr() const {
  // TRDY: the DSP side never holds a word it has not read, so it follows TXDE.
  const bool trdy = regs_.txde;
  // Computed on each read, not latched. With an idle interface the status is 0x06; setting TREQ
  // makes it 0x86.
  const bool hreq =
      ((regs_.icr & kIcrRreq) && regs_.rxdf) || ((regs_.icr & kIcrTreq) && regs_.txde);
  return static_cast<uint8_t>((regs_.rxdf ? kIsrRxdf : 0) | (regs_.txde ? kIsrTxde : 0) |
                              (trdy ? kIsrTrdy : 0) | (regs_.hf2 ? kIsrHf2 : 0) |
                              (regs_.hf3 ? kIsrHf3 : 0) | (hreq ? kIsrHreq : 0));
}

// The FIFO's flags now, counting the words of the conversions due but not yet made.
uint8_t At200Board::read_fifo_status() {
  const size_t arriving =
      regs_.control & kControlFifoRun ? dsp_.conversions_due(machine_.clock.now()) : 0;
  const size_t count = std::min(fifo_.count() + arriving, PixelFifo::kCapacity);
  const bool filled = fifo_.filled() || count == PixelFifo::kCapacity;
  return static_cast<uint8_t>((filled ? 0 : kFifoNotFull) | (count > 0 ? kFifoNotEmpty : 0) |
                              (count >= PixelFifo::kCapacity / 2 ? 0 : kFifoBelowHalf));
}

void At200Board::write_control(uint8_t value) {
  const uint8_t old = regs_.control;
  const platform::MicroTime now = machine_.clock.now();
  regs_.control = value;
  if (!(value & kControlFifoRun)) fifo_.reset();
  // Only a change of the DSP bit acts. Writing 0x04 and then 0x05 over 0x05 empties the FIFO but
  // leaves the DSP program running.
  if ((old ^ value) & kControlDspRun) {
    // Done on both edges, so a command or word written while the DSP was in reset is dropped at
    // release.
    reset_host_interface();
    if (value & kControlDspRun) {
      dsp_.release(now);
    } else {
      dsp_.hold_in_reset(now);
    }
  }
}

void At200Board::take_pixel(uint16_t word) {
  if (regs_.control & kControlFifoRun) fifo_.push(word);
}

uint32_t At200Board::pixels_kept_ahead() const {
  if (!(regs_.control & kControlFifoRun)) return 0;
  return static_cast<uint32_t>(PixelFifo::kCapacity - fifo_.count());
}

void At200Board::take_pixels(const uint16_t* words, uint32_t count) {
  fifo_.push_block(words, count);  // the FIFO runs, with room
}

uint32_t At200Board::lose_pixels(uint32_t count) { return pixels_kept_ahead() == 0 ? count : 0; }

// Only looks: the pending bit stays set until take_command(), which is how the host sees whether
// its command was accepted. 0x9C yields command 28.
std::optional<int> At200Board::pending_command() {
  if (!(regs_.cvr & kCvrPending)) return std::nullopt;
  return regs_.cvr & kCvrVector;
}

void At200Board::take_command() { regs_.cvr &= static_cast<uint8_t>(~kCvrPending); }

std::optional<uint32_t> At200Board::take_word() {
  if (regs_.txde) return std::nullopt;
  // Marks the register empty, so each word is taken once and the host may write the next.
  regs_.txde = true;
  return regs_.tx;
}

bool At200Board::give_word(uint32_t word) {
  // The previous word is still unread, so this one is refused and not stored; the caller has to
  // offer it again. The host's read of the low byte clears rxdf, and the settle() after it gives
  // the DSP that chance.
  if (regs_.rxdf) return false;
  regs_.rx = word & 0xFFFFFF;
  regs_.rxdf = true;
  return true;
}

bool At200Board::hf0() const { return regs_.icr & kIcrHf0; }

void At200Board::set_flags(bool hf2, bool hf3) {
  regs_.hf2 = hf2;
  regs_.hf3 = hf3;
}

}  // namespace sim
