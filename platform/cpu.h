// The CPU as far as the station's interrupt code sees it: the interrupt flag, the
// vector table (kept at 0000:0000 like the real one, plus the host function each
// installed vector runs) and delivery of hardware interrupts from the interrupt
// controller. Delivery happens only at platform calls, on the program's one thread.
#pragma once

#include <array>
#include <cstdint>

#include "platform/memory.h"

namespace platform {

using InterruptHandler = void (*)();

struct InterruptVector {
  FarPtr address;                      // what the table at 0000:0000 holds
  InterruptHandler handler = nullptr;  // what runs when the vector is taken
  bool operator==(const InterruptVector&) const = default;
};

// The interrupt controller as the CPU sees it (the INTR line and the acknowledge cycle).
class InterruptLine {
 public:
  virtual ~InterruptLine() = default;
  // The INTR level, which the controller keeps up to date (the CPU looks at every call).
  bool asserted() const { return asserted_; }
  // Where it is kept: the CPU reads it there at every call, without a call into the
  // controller (whose every member call a checking build verifies against its type).
  const bool* level() const { return &asserted_; }
  // Interrupt-acknowledge cycle: returns the vector number and marks it in service.
  virtual uint8_t acknowledge() = 0;

 protected:
  void set_asserted(bool level) { asserted_ = level; }

 private:
  bool asserted_ = false;
};

class Cpu {
 public:
  explicit Cpu(ConventionalMemory& memory) : memory_(memory) {}

  void disable_interrupts() { if_ = false; }
  void enable_interrupts() { if_ = true; }
  bool interrupts_enabled() const { return if_; }

  InterruptVector get_vector(uint8_t n) const;
  void set_vector(uint8_t n, InterruptVector v);

  void attach_interrupt_line(InterruptLine* line) {
    line_ = line;
    intr_ = line ? line->level() : nullptr;
  }
  // Takes pending hardware interrupts while the flag is on. The handler runs with
  // the flag off (as after an interrupt gate) and the flag is restored on return.
  void deliver_pending() {
    if (interrupt_deliverable()) take_interrupts();
  }
  bool interrupt_deliverable() const { return if_ && !in_delivery_ && intr_ && *intr_; }

  void reset();
  // Power-on, on the same interrupt line: the flag on, no vector taken (the BIOS and the
  // drivers install theirs again).
  void power_on_reset();

 private:
  void take_interrupts();

  ConventionalMemory& memory_;
  std::array<InterruptHandler, 256> handlers_{};
  InterruptLine* line_ = nullptr;
  const bool* intr_ = nullptr;  // line_'s level
  bool if_ = true;
  bool in_delivery_ = false;
};

}  // namespace platform
