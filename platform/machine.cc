// The machine object and its platform-call step.
#include "platform/machine.h"

#include <algorithm>

namespace platform {

Machine::Machine() = default;

Machine::~Machine() {
  // Models go before the bus and memory they are attached to.
  bus.clear();
  events.clear();
  owned_.clear();
}

void Machine::run_events() {
  in_service_ = true;
  events.run_due(clock.now());
  in_service_ = false;
}

MicroTime Machine::time_to_next_event(MicroTime limit) const {
  auto due = events.next_due();
  if (!due) return limit;
  return std::clamp(*due - clock.now(), MicroTime{0}, limit);
}

void Machine::pass_steady_reads(uint16_t port, MicroTime limit) {
  if (!clock.is_virtual() || in_service_ || cpu.interrupt_deliverable()) return;
  const std::optional<MicroTime> steady = bus.reads_steady_until(port);
  if (!steady) return;
  MicroTime end = std::min(*steady, limit);
  if (const std::optional<MicroTime> due = events.next_due()) end = std::min(end, *due);
  // The reads at now + k steps for every k with now + k < end give the last value.
  const MicroTime steps = (end - 1 - clock.now()) / kCallStep;
  if (steps > 0) clock.advance(steps * kCallStep);
}

void Machine::idle_jump() {
  clock.advance(std::max(time_to_next_event(kIdleJump), kCallStep));
  service();
}

namespace {
std::unique_ptr<Machine>& slot() {
  static std::unique_ptr<Machine> m;
  return m;
}
}  // namespace

namespace machine_slot {
Machine* current = nullptr;

Machine& power_on() {
  if (!slot()) slot() = std::make_unique<Machine>();
  current = slot().get();
  return *current;
}
}  // namespace machine_slot

Machine& replace_machine() {
  machine_slot::current = nullptr;
  slot().reset();
  return machine_slot::power_on();
}

}  // namespace platform
