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

void Machine::power_on_reset() {
  events.clear();
  memory.clear_ram();
  cpu.power_on_reset();
  file_faults = FileFaults{};
  power_cut_disk.reset();
  fixed_disk_mb.reset();
  flush_to_disk = true;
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

void Machine::pass_steady_reads(std::span<const uint16_t> ports, MicroTime limit) {
  if (!clock.is_virtual() || in_service_ || cpu.interrupt_deliverable() || ports.empty()) return;
  MicroTime end = limit;
  // The last round read port i at now - (n - 1 - i) steps.
  MicroTime read_at = clock.now() - kCallStep * static_cast<MicroTime>(ports.size() - 1);
  for (uint16_t port : ports) {
    const std::optional<MicroTime> steady = bus.reads_steady_until(port, read_at);
    if (!steady) return;
    end = std::min(end, *steady);
    read_at += kCallStep;
  }
  if (const std::optional<MicroTime> due = events.next_due()) end = std::min(end, *due);
  // Round k's last read comes at now + k rounds; the rounds with it before `end` pass.
  const MicroTime round = kCallStep * static_cast<MicroTime>(ports.size());
  const MicroTime rounds = (end - 1 - clock.now()) / round;
  if (rounds > 0) clock.advance(rounds * round);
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
