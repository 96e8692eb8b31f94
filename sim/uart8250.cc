// 8250/16450 UART model.
//
// Departures from the chip: loopback (MCR bit 4) and break are not modelled (nothing
// uses them); a character received in the wrong frame or rate arrives as a fixed
// scramble of it with a framing error, whatever the bits a real receiver would sample.
// In FIFO mode a 16550A here still holds one character each way: only the
// identification bits 7-6 show the mode, which is what other software leaves behind.
#include "sim/uart8250.h"

namespace sim {

namespace {

// Register offsets from the port base.
enum Offset : uint16_t {
  kData = 0,  // receive buffer (read), transmit holding (write); divisor low with DLAB
  kIer = 1,   // interrupt enable; divisor high with DLAB
  kIir = 2,   // interrupt identification (read)
  kFcr = 2,   // FIFO control (write)
  kLcr = 3,
  kMcr = 4,
  kLsr = 5,
  kMsr = 6,
  kScr = 7
};

constexpr uint8_t kIerReceivedData = 0x01;
constexpr uint8_t kIerTransmitEmpty = 0x02;
constexpr uint8_t kIerLineStatus = 0x04;
constexpr uint8_t kIerModemStatus = 0x08;

constexpr uint8_t kLcrDivisorAccess = 0x80;
constexpr uint8_t kMcrOut2 = 0x08;

constexpr uint8_t kLsrDataReady = 0x01;
constexpr uint8_t kLsrOverrun = 0x02;
constexpr uint8_t kLsrFraming = 0x08;
constexpr uint8_t kLsrErrors = 0x1E;  // overrun, parity, framing, break
constexpr uint8_t kLsrThrEmpty = 0x20;
constexpr uint8_t kLsrTransmitterEmpty = 0x40;

constexpr uint8_t kMsrChanges = 0x0F;
constexpr uint8_t kMsrRing = 0x40;

constexpr uint8_t kIirNothingPending = 0x01;
constexpr uint8_t kIirFifoMode = 0xC0;
// Interrupt identification values, lowest priority first.
enum Cause : uint8_t { kModemStatus = 0, kTransmitEmpty = 2, kReceivedData = 4, kLineStatus = 6 };

constexpr uint8_t kFcrEnable = 0x01;
constexpr uint8_t kFcrClearReceive = 0x02;

}  // namespace

Uart8250::Uart8250(platform::Machine& machine, UartChip chip) : machine_(machine), chip_(chip) {
  power_on_reset();
}

Uart8250::~Uart8250() { machine_.events.cancel(character_end_); }

void Uart8250::connect_irq(std::function<void(bool)> irq) {
  irq_ = std::move(irq);
  if (irq_) irq_(s_.irq);
}

void Uart8250::power_on_reset() {
  machine_.events.cancel(character_end_);
  character_end_ = 0;
  sending_format_ = LineFormat{};
  bool irq = s_.irq;
  s_ = UartState{};
  s_.irq = irq;  // so that update_irq() drops a raised line
  s_.lsr = kLsrThrEmpty | kLsrTransmitterEmpty;
  update_irq();
}

uint8_t Uart8250::read8(uint16_t offset) {
  bool divisor_access = s_.lcr & kLcrDivisorAccess;
  switch (offset) {
    case kData:
      return divisor_access ? static_cast<uint8_t>(s_.divisor) : read_receive_buffer();
    case kIer:
      return divisor_access ? static_cast<uint8_t>(s_.divisor >> 8) : s_.ier;
    case kIir:
      return read_interrupt_identification();
    case kLcr:
      return s_.lcr;
    case kMcr:
      return s_.mcr;
    case kLsr:
      return read_line_status();
    case kMsr:
      return read_modem_status();
    case kScr:
      return s_.scr;
    default:
      return 0xFF;
  }
}

void Uart8250::write8(uint16_t offset, uint8_t value) {
  bool divisor_access = s_.lcr & kLcrDivisorAccess;
  switch (offset) {
    case kData:
      if (divisor_access) {
        write_divisor(static_cast<uint16_t>((s_.divisor & 0xFF00) | value));
      } else {
        write_transmit_holding(value);
      }
      break;
    case kIer:
      if (divisor_access) {
        write_divisor(static_cast<uint16_t>((s_.divisor & 0x00FF) | (value << 8)));
      } else {
        write_interrupt_enable(value);
      }
      break;
    case kFcr:
      write_fifo_control(value);
      break;
    case kLcr:
      write_line_control(value);
      break;
    case kMcr:
      write_modem_control(value);
      break;
    case kScr:
      s_.scr = value;
      break;
    default:
      break;  // LSR and MSR: factory test writes, ignored
  }
}

uint8_t Uart8250::read_receive_buffer() {
  s_.lsr &= ~kLsrDataReady;
  update_irq();
  return s_.rbr;
}

uint8_t Uart8250::read_interrupt_identification() {
  uint8_t cause = pending_cause();
  if (cause == kTransmitEmpty) {
    s_.thr_interrupt = false;
    update_irq();
  }
  return cause | (s_.fifo_enabled ? kIirFifoMode : 0);
}

uint8_t Uart8250::read_line_status() {
  uint8_t value = s_.lsr;
  s_.lsr &= ~kLsrErrors;
  update_irq();
  return value;
}

uint8_t Uart8250::read_modem_status() {
  uint8_t value = s_.msr;
  s_.msr &= ~kMsrChanges;
  update_irq();
  return value;
}

void Uart8250::write_transmit_holding(uint8_t value) {
  s_.thr = value;
  s_.lsr &= ~(kLsrThrEmpty | kLsrTransmitterEmpty);
  s_.thr_interrupt = false;
  if (!s_.shifting) start_character();
  update_irq();
}

void Uart8250::write_interrupt_enable(uint8_t value) {
  bool transmit_newly_enabled = (value & kIerTransmitEmpty) && !(s_.ier & kIerTransmitEmpty);
  s_.ier = value & 0x0F;
  // Enabling the THR-empty interrupt while the holding register is empty raises it.
  if (transmit_newly_enabled && (s_.lsr & kLsrThrEmpty)) s_.thr_interrupt = true;
  update_irq();
}

void Uart8250::write_fifo_control(uint8_t value) {
  if (chip_ != UartChip::k16550A) return;
  s_.fifo_enabled = value & kFcrEnable;
  if (value & kFcrClearReceive) s_.lsr &= ~kLsrDataReady;
  update_irq();
}

void Uart8250::write_modem_control(uint8_t value) {
  s_.mcr = value & 0x1F;
  update_irq();  // OUT2 gates the interrupt line
}

void Uart8250::write_line_control(uint8_t value) {
  LineFormat before = format();
  s_.lcr = value;
  notify_format(before);
}

void Uart8250::write_divisor(uint16_t divisor) {
  LineFormat before = format();
  s_.divisor = divisor;
  // A character held for want of a clock goes out once there is one.
  if (s_.shifting && character_end_ == 0) schedule_character_end();
  notify_format(before);
}

void Uart8250::notify_format(const LineFormat& before) {
  if (line_ && format() != before) line_->line_format_changed(format());
}

void Uart8250::start_character() {
  s_.tsr = s_.thr;
  s_.shifting = true;
  s_.lsr |= kLsrThrEmpty;
  s_.thr_interrupt = true;
  schedule_character_end();
}

void Uart8250::schedule_character_end() {
  sending_format_ = format();
  if (!sending_format_.clocked()) return;  // no baud clock: the character waits
  character_end_ = machine_.events.schedule(machine_.clock.now() + sending_format_.character_time(),
                                            [this] { end_character(); });
}

void Uart8250::end_character() {
  character_end_ = 0;
  uint8_t sent = s_.tsr;
  LineFormat format_sent = sending_format_;
  if (!(s_.lsr & kLsrThrEmpty)) {
    start_character();
  } else {
    s_.shifting = false;
    s_.lsr |= kLsrTransmitterEmpty;
  }
  update_irq();
  if (line_) line_->line_receive(sent, format_sent);
}

void Uart8250::line_receive(uint8_t byte, const LineFormat& sent_in) {
  bool readable = format().clocked() && sent_in == format();
  if (s_.lsr & kLsrDataReady) s_.lsr |= kLsrOverrun;  // the unread character is lost
  s_.rbr = readable ? byte : static_cast<uint8_t>(byte ^ 0xA5);
  s_.lsr |= kLsrDataReady;
  if (!readable) s_.lsr |= kLsrFraming;
  update_irq();
}

void Uart8250::set_modem_inputs(uint8_t lines) {
  lines &= 0xF0;
  uint8_t changed = lines ^ s_.modem_inputs;
  uint8_t deltas = 0;
  if (changed & 0x10) deltas |= 0x01;                               // CTS
  if (changed & 0x20) deltas |= 0x02;                               // DSR
  if ((changed & kMsrRing) && !(lines & kMsrRing)) deltas |= 0x04;  // end of a ring
  if (changed & 0x80) deltas |= 0x08;                               // DCD
  s_.modem_inputs = lines;
  s_.msr = static_cast<uint8_t>(lines | (s_.msr & kMsrChanges) | deltas);
  update_irq();
}

uint8_t Uart8250::pending_cause() const {
  if ((s_.ier & kIerLineStatus) && (s_.lsr & kLsrErrors)) return kLineStatus;
  if ((s_.ier & kIerReceivedData) && (s_.lsr & kLsrDataReady)) return kReceivedData;
  if ((s_.ier & kIerTransmitEmpty) && s_.thr_interrupt) return kTransmitEmpty;
  if ((s_.ier & kIerModemStatus) && (s_.msr & kMsrChanges)) return kModemStatus;
  return kIirNothingPending;
}

void Uart8250::update_irq() {
  bool level = pending_cause() != kIirNothingPending && (s_.mcr & kMcrOut2);
  if (level == s_.irq) return;
  s_.irq = level;
  if (irq_) irq_(level);
}

}  // namespace sim
