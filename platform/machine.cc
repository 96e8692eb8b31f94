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

void Machine::tick(int64_t calls) {
  if (clock.is_virtual()) {
    clock.advance(kCallStep * calls);
  } else {
    clock.note_call();
  }
  service();
}

void Machine::service() {
  if (in_service_) return;  // an event action or handler that calls the platform
  in_service_ = true;
  events.run_due(clock.now());
  in_service_ = false;
  cpu.deliver_pending();
}

MicroTime Machine::time_to_next_event(MicroTime limit) const {
  auto due = events.next_due();
  if (!due) return limit;
  return std::clamp(*due - clock.now(), MicroTime{0}, limit);
}

void Machine::idle_jump() {
  clock.advance(std::max(time_to_next_event(kIdleJump), kCallStep));
  service();
}

namespace {
std::unique_ptr<Machine>& slot() {
  static std::unique_ptr<Machine> m = std::make_unique<Machine>();
  return m;
}
}  // namespace

Machine& machine() { return *slot(); }

Machine& replace_machine() {
  slot().reset();
  slot() = std::make_unique<Machine>();
  return *slot();
}

}  // namespace platform
