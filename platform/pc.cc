// Station-side platform calls, each routed to the process's machine.
#include "platform/pc.h"

#include "platform/machine.h"

namespace platform {

uint8_t in8(uint16_t port) {
  Machine& m = machine();
  m.tick();
  return m.bus.read8(port);
}

void out8(uint16_t port, uint8_t value) {
  Machine& m = machine();
  m.tick();
  m.bus.write8(port, value);
}

uint16_t in16(uint16_t port) {
  Machine& m = machine();
  m.tick();
  return m.bus.read16(port);
}

void out16(uint16_t port, uint16_t value) {
  Machine& m = machine();
  m.tick();
  m.bus.write16(port, value);
}

void in16_block(uint16_t port, uint16_t* out, size_t count) {
  Machine& m = machine();
  m.tick(static_cast<int64_t>(count));
  m.bus.read16_block(port, out, count);
}

void disable_interrupts() {
  Machine& m = machine();
  m.tick();
  m.cpu.disable_interrupts();
}

void enable_interrupts() {
  Machine& m = machine();
  m.cpu.enable_interrupts();
  m.tick();  // an interrupt held back while the flag was off is taken now
}

InterruptVector get_vector(uint8_t n) {
  Machine& m = machine();
  m.tick();
  return m.cpu.get_vector(n);
}

void set_vector(uint8_t n, InterruptVector v) {
  Machine& m = machine();
  m.tick();
  m.cpu.set_vector(n, v);
}

InterruptVector program_vector(InterruptHandler handler) {
  // Any distinct address in the program's own segment will do; nothing jumps to it.
  static uint16_t next_offset = 0x0100;
  next_offset = static_cast<uint16_t>(next_offset + 0x10);
  return InterruptVector{FarPtr{0x1000, next_offset}, handler};
}

void int86(uint8_t n, Regs& regs) {
  Machine& m = machine();
  m.tick();
  m.services.call(n, regs);
}

uint8_t* real_ptr(FarPtr p) { return machine().memory.at(p); }

uint8_t peek8(FarPtr p) {
  Machine& m = machine();
  m.tick();
  return m.memory.peek8(p);
}

uint16_t peek16(FarPtr p) {
  Machine& m = machine();
  m.tick();
  return m.memory.peek16(p);
}

}  // namespace platform
