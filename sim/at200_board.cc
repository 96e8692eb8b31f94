// AT200 board registers.
#include "sim/at200_board.h"

namespace sim {

namespace {

constexpr uint16_t kFifoData = 0;
constexpr uint16_t kFifoStatus = 1;
constexpr uint16_t kControl = 3;
constexpr uint16_t kRate = 6;
constexpr uint16_t kIcr = 8;
constexpr uint16_t kCvr = 9;
constexpr uint16_t kIsr = 10;
constexpr uint16_t kIvr = 11;
constexpr uint16_t kUnused = 12;
constexpr uint16_t kWordHigh = 13;
constexpr uint16_t kWordMiddle = 14;
constexpr uint16_t kWordLow = 15;

constexpr uint8_t kFifoRun = 0x01;
constexpr uint8_t kDspRun = 0x04;
constexpr uint8_t kIcrRreq = 0x01;
constexpr uint8_t kIcrTreq = 0x02;
constexpr uint8_t kIcrHf0 = 0x08;
constexpr uint8_t kCvrHostCommand = 0x80;
constexpr uint8_t kCvrVector = 0x1F;
constexpr uint8_t kCvrReset = 0x12;
constexpr uint8_t kIvrReset = 0x0F;
constexpr uint8_t kOpenBus = 0xFF;  // offsets the board does not decode for reading

}  // namespace

At200Board::At200Board(platform::Machine& machine, int camera, const CameraHead& head,
                       DspFaults faults)
    : machine_(machine),
      ccd_(camera, head),
      dsp_(
          *this, ccd_, [this](uint16_t word) { deliver_pixel(word); }, faults) {
  reset();
}

At200Board::~At200Board() { machine_.events.cancel(wake_); }

void At200Board::reset() {
  const platform::MicroTime now = machine_.clock.now();
  regs_ = Registers{};
  reset_host_interface();
  fifo_.reset();
  ccd_.clear(now);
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
  catch_up();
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
    case kUnused:
      value = 0;
      break;
    case kWordHigh:
      value = static_cast<uint8_t>(regs_.rx >> 16);
      break;
    case kWordMiddle:
      value = static_cast<uint8_t>(regs_.rx >> 8);
      break;
    case kWordLow:  // reading the low byte completes the transfer
      value = static_cast<uint8_t>(regs_.rx);
      regs_.rxdf = false;
      break;
  }
  settle();
  return value;
}

void At200Board::write8(uint16_t offset, uint8_t value) {
  catch_up();
  switch (offset) {
    case kControl:
      write_control(value);
      break;
    case kRate:
      regs_.rate = value;
      break;
    case kIcr:
      regs_.icr = value;
      break;
    case kCvr:
      regs_.cvr = value;
      break;
    case kIvr:
      regs_.ivr = value;
      break;
    case kWordHigh:
      regs_.tx = (regs_.tx & 0x00FFFF) | uint32_t{value} << 16;
      break;
    case kWordMiddle:
      regs_.tx = (regs_.tx & 0xFF00FF) | uint32_t{value} << 8;
      break;
    case kWordLow:  // writing the low byte hands the word over
      regs_.tx = (regs_.tx & 0xFFFF00) | value;
      regs_.txde = false;
      break;
  }
  settle();
}

uint16_t At200Board::read16(uint16_t offset) {
  if (offset != kFifoData) return PortDevice::read16(offset);
  catch_up();
  uint16_t word = fifo_.pop();
  settle();
  return word;
}

void At200Board::read16_block(uint16_t offset, uint16_t* out, size_t count) {
  if (offset != kFifoData) return PortDevice::read16_block(offset, out, count);
  catch_up();
  for (size_t i = 0; i < count; ++i) out[i] = fifo_.pop();
  settle();
}

void At200Board::catch_up() { dsp_.service(machine_.clock.now()); }

void At200Board::settle() {
  dsp_.service(machine_.clock.now());
  machine_.events.cancel(wake_);
  wake_ = 0;
  if (auto when = dsp_.next_wake()) {
    wake_ = machine_.events.schedule(*when, [this] {
      wake_ = 0;
      settle();
    });
  }
}

uint8_t At200Board::read_isr() const {
  // TRDY: the DSP side never holds a word it has not read, so it follows TXDE.
  const bool trdy = regs_.txde;
  const bool hreq =
      ((regs_.icr & kIcrRreq) && regs_.rxdf) || ((regs_.icr & kIcrTreq) && regs_.txde);
  return static_cast<uint8_t>(regs_.rxdf | regs_.txde << 1 | trdy << 2 | regs_.hf2 << 3 |
                              regs_.hf3 << 4 | hreq << 7);
}

uint8_t At200Board::read_fifo_status() const {
  return static_cast<uint8_t>((fifo_.filled() ? 0 : 0x80) | (fifo_.empty() ? 0 : 0x40) |
                              (fifo_.half_full() ? 0 : 0x20));
}

void At200Board::write_control(uint8_t value) {
  const uint8_t old = regs_.control;
  const platform::MicroTime now = machine_.clock.now();
  regs_.control = value;
  if (!(value & kFifoRun)) fifo_.reset();
  if ((old ^ value) & kDspRun) {
    reset_host_interface();
    if (value & kDspRun) {
      dsp_.release(now);
    } else {
      dsp_.hold_in_reset(now);
    }
  }
}

void At200Board::deliver_pixel(uint16_t word) {
  if (regs_.control & kFifoRun) fifo_.push(word);
}

std::optional<int> At200Board::pending_command() {
  if (!(regs_.cvr & kCvrHostCommand)) return std::nullopt;
  return regs_.cvr & kCvrVector;
}

void At200Board::take_command() { regs_.cvr &= static_cast<uint8_t>(~kCvrHostCommand); }

std::optional<uint32_t> At200Board::take_word() {
  if (regs_.txde) return std::nullopt;
  regs_.txde = true;
  return regs_.tx;
}

bool At200Board::give_word(uint32_t word) {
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
