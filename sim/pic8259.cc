// 8259A interrupt controller model.
//
// Departures from the chip: priority rotation, special mask mode, poll mode and the
// cascade of a slave are not modelled (the station and the BIOS use none of them); a
// spurious acknowledge answers IR7's vector, as the chip does.
#include "sim/pic8259.h"

#include <bit>

namespace sim {

namespace {

constexpr uint8_t kIcw1 = 0x10;
constexpr uint8_t kIcw1NeedsIcw4 = 0x01;
constexpr uint8_t kIcw1Single = 0x02;
constexpr uint8_t kOcw3 = 0x08;
constexpr uint8_t kOcw3ReadRegister = 0x02;
constexpr uint8_t kOcw3ReadIsr = 0x01;
constexpr uint8_t kIcw4AutoEoi = 0x02;
constexpr uint8_t kEndOfInterrupt = 0x20;  // OCW2: non-specific
constexpr uint8_t kOcw2SpecificEoi = 0x60;
constexpr int kSpuriousLevel = 7;

uint8_t bit(int irq) { return static_cast<uint8_t>(1u << irq); }

}  // namespace

void Pic8259::power_on_reset() {
  s_ = PicState{};
  s_.imr = 0xFF;
  set_asserted(false);
}

void Pic8259::set_irq(int irq, bool level) {
  uint8_t b = bit(irq);
  bool was = s_.lines & b;
  if (level && !was) s_.irr |= b;  // a rising edge latches the request
  if (!level) s_.irr &= ~b;        // which must stay high until acknowledged
  s_.lines = level ? (s_.lines | b) : (s_.lines & ~b);
  update_irq();
}

uint8_t Pic8259::read8(uint16_t offset) {
  if (offset == 1) return s_.imr;
  return s_.read_isr ? s_.isr : s_.irr;
}

void Pic8259::write8(uint16_t offset, uint8_t value) {
  if (offset == 0) {
    write_command(value);
  } else {
    write_data(value);
  }
  update_irq();
}

void Pic8259::write_command(uint8_t value) {
  if (value & kIcw1) {
    // Initialisation: mask and in-service cleared, edges must come anew.
    s_.irr = 0;
    s_.isr = 0;
    s_.imr = 0;
    s_.read_isr = false;
    s_.auto_eoi = false;
    s_.single = value & kIcw1Single;
    s_.needs_icw4 = value & kIcw1NeedsIcw4;
    s_.init_step = 2;
    return;
  }
  if (value & kOcw3) {
    if (value & kOcw3ReadRegister) s_.read_isr = value & kOcw3ReadIsr;
    return;
  }
  end_of_interrupt(value);
}

void Pic8259::end_of_interrupt(uint8_t ocw2) {
  if ((ocw2 & 0xE0) == kEndOfInterrupt) {
    for (int irq = 0; irq < 8; ++irq) {
      if (s_.isr & bit(irq)) {
        s_.isr &= ~bit(irq);
        return;
      }
    }
  } else if ((ocw2 & 0xE0) == kOcw2SpecificEoi) {
    s_.isr &= ~bit(ocw2 & 0x07);
  }
}

void Pic8259::write_data(uint8_t value) {
  switch (s_.init_step) {
    case 2:
      s_.vector_base = value & 0xF8;
      s_.init_step = !s_.single ? 3 : s_.needs_icw4 ? 4 : 0;
      return;
    case 3:
      s_.init_step = s_.needs_icw4 ? 4 : 0;  // the cascade wiring: nothing to keep
      return;
    case 4:
      s_.auto_eoi = value & kIcw4AutoEoi;
      s_.init_step = 0;
      return;
    default:
      s_.imr = value;
  }
}

int Pic8259::highest_request() const {
  const unsigned requests = s_.irr & ~s_.imr & 0xFFu;
  if (requests == 0) return -1;
  const int first = std::countr_zero(requests);
  // A level in service holds back itself and everything below it until its end of interrupt.
  if (s_.isr != 0 && std::countr_zero(unsigned{s_.isr}) <= first) return -1;
  return first;
}

uint8_t Pic8259::acknowledge() {
  int irq = highest_request();
  if (irq < 0) return static_cast<uint8_t>(s_.vector_base + kSpuriousLevel);
  s_.irr &= ~bit(irq);
  if (!s_.auto_eoi) s_.isr |= bit(irq);
  update_irq();
  return static_cast<uint8_t>(s_.vector_base + irq);
}

void Pic8259::update_irq() {
  const bool intr = s_.init_step == 0 && highest_request() >= 0;
  if (intr == s_.intr) return;  // the INTR line follows s_.intr
  s_.intr = intr;
  set_asserted(intr);
}

}  // namespace sim
