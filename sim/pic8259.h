// The PC's master 8259A interrupt controller: edge-triggered requests IR0-7, the mask
// register, in-service bits in fully nested priority (IR0 highest), end of interrupt,
// the initialisation sequence the BIOS programs, and the INTR line to the CPU.
#pragma once

#include <cstdint>

#include "platform/cpu.h"
#include "platform/ports.h"

namespace sim {

struct PicState {
  uint8_t irr;          // requests latched on a rising edge, not yet acknowledged
  uint8_t isr;          // in service: acknowledged, awaiting end of interrupt
  uint8_t imr;          // mask: a set bit holds that request back
  uint8_t lines;        // levels of the inputs IR0-7
  uint8_t vector_base;  // ICW2: the vector of IR0
  bool read_isr;        // OCW3: offset 0 reads ISR (else IRR)
  int init_step;        // 0 ready; 2, 3, 4: the ICW expected next
  bool single;          // ICW1: no cascade, so no ICW3
  bool needs_icw4;      // ICW1: ICW4 follows
  bool auto_eoi;        // ICW4: end of interrupt at acknowledge
  bool intr;            // the INTR output to the CPU

  bool operator==(const PicState&) const = default;
};

class Pic8259 : public platform::PortDevice, public platform::InterruptLine {
 public:
  static constexpr uint16_t kPorts = 2;

  Pic8259() { power_on_reset(); }

  // Level of input `irq` (0..7).
  void set_irq(int irq, bool level);

  uint8_t read8(uint16_t offset) override;
  void write8(uint16_t offset, uint8_t value) override;

  uint8_t acknowledge() override;

  // Power-on: everything masked, to be initialised (by the BIOS) before use.
  void power_on_reset();
  const PicState& state() const { return s_; }

 private:
  void write_command(uint8_t value);  // ICW1, OCW2, OCW3
  void write_data(uint8_t value);     // ICW2-4, OCW1 (mask)
  void end_of_interrupt(uint8_t ocw2);
  int highest_request() const;  // unmasked, above everything in service; -1 if none
  void update_irq();

  PicState s_{};
};

}  // namespace sim
