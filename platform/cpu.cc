// CPU interrupt flag, vector table and hardware-interrupt delivery.
#include "platform/cpu.h"

namespace platform {

InterruptVector Cpu::get_vector(uint8_t n) const {
  FarPtr slot{0, static_cast<uint16_t>(n * 4)};
  FarPtr address{memory_.peek16(FarPtr{0, static_cast<uint16_t>(slot.offset + 2)}),
                 memory_.peek16(slot)};
  return InterruptVector{address, handlers_[n]};
}

void Cpu::set_vector(uint8_t n, InterruptVector v) {
  FarPtr slot{0, static_cast<uint16_t>(n * 4)};
  memory_.poke16(slot, v.address.offset);
  memory_.poke16(FarPtr{0, static_cast<uint16_t>(slot.offset + 2)}, v.address.segment);
  handlers_[n] = v.handler;
}

void Cpu::take_interrupts() {
  // A limit keeps a controller that never drops its line from hanging the program here;
  // the foreground still runs between deliveries, as on a PC flooded with interrupts.
  for (int taken = 0; taken < 16 && interrupt_deliverable(); ++taken) {
    uint8_t vector = line_->acknowledge();
    InterruptHandler handler = handlers_[vector];
    if (!handler) continue;  // a vector nobody installed: the BIOS's dummy handler
    in_delivery_ = true;
    if_ = false;
    handler();
    if_ = true;
    in_delivery_ = false;
  }
}

void Cpu::power_on_reset() {
  handlers_.fill(nullptr);
  if_ = true;
  in_delivery_ = false;
}

void Cpu::reset() {
  handlers_.fill(nullptr);
  attach_interrupt_line(nullptr);
  if_ = true;
  in_delivery_ = false;
}

}  // namespace platform
