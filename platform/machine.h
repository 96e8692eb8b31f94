// The simulated PC in one object: machine clock, due events of the device models,
// port bus, conventional memory, CPU and software-interrupt services. There is one
// machine per process (tests replace it with a fresh one). Every call the station
// makes into the platform passes through tick(), which moves a virtual clock by a
// small fixed step, runs the events that came due and delivers pending interrupts.
#pragma once

#include <memory>
#include <optional>
#include <span>

#include "platform/clock.h"
#include "platform/cpu.h"
#include "platform/events.h"
#include "platform/file_faults.h"
#include "platform/memory.h"
#include "platform/ports.h"
#include "platform/power_cut_disk.h"
#include "platform/services.h"

namespace platform {

// Machine time taken by one platform call on a virtual clock (a port access, say).
constexpr MicroTime kCallStep = 1;
// Longest jump of a virtual clock while the station waits idle with nothing due: short
// enough that the idle routine still sees every second go by.
constexpr MicroTime kIdleJump = 10'000;
// Longest host wait between idle calls on a host clock: keys and Ctrl-C are seen this fast.
constexpr MicroTime kIdlePoll = 20'000;

class Machine {
 public:
  Machine();
  ~Machine();

  MachineClock clock;
  EventQueue events;
  PortBus bus;
  ConventionalMemory memory;
  Cpu cpu{memory};
  Services services;
  // Free and total megabytes that the free-space service reports instead of the host's.
  struct DiskMegabytes {
    uint64_t free, total;
  };
  std::optional<DiskMegabytes> fixed_disk_mb;
  // Whether a file's commit puts it on the disk (fsync of the file and of its directory).
  // Only a virtual clock may run without: the writes and renames keep their order, only
  // the wait for the disk goes.
  bool flush_to_disk = true;
  FileFaults file_faults;
  // The disk model that can lose power (test harness only); none: the host's own disk.
  std::unique_ptr<PowerCutDisk> power_cut_disk;

  // One platform call (or `calls` of them, for a block transfer). Inline: the station
  // makes one for every port access.
  void tick(int64_t calls = 1) {
    if (clock.is_virtual()) {
      clock.advance(kCallStep * calls);
    } else {
      clock.note_call();
    }
    service();
  }
  // Runs due events and delivers interrupts without moving the clock.
  void service() {
    if (in_service_) return;  // an event action or handler that calls the platform
    if (events.due(clock.now())) run_events();
    cpu.deliver_pending();
  }
  // Virtual clock: lets go by the rounds of a poll loop that reads `ports` in turn, one
  // call step apart, while each read would read what the last one of its port did: the
  // clock moves on as they would have moved it, by whole rounds whose reads all come
  // before `limit`, before any of the ports may read otherwise and before an event comes
  // due. Nothing else changes, as those reads would change nothing.
  void pass_steady_reads(std::span<const uint16_t> ports, MicroTime limit);
  // Time until the next due event, at most `limit` (0 when one is already due).
  MicroTime time_to_next_event(MicroTime limit) const;
  // Virtual clock: jumps to the next due event, at most kIdleJump ahead, and serves it.
  void idle_jump();

  // Power-on of the same machine: no event due, plain memory cleared (the models put their
  // windows back as they power on), the CPU as at power-on, no file fault and no disk
  // model; the bus, the interrupt line, the services and the models stay. The clock, the
  // disk and the models are set up again by whoever built them.
  void power_on_reset();

  // Objects (device models) that live as long as the machine.
  template <typename T, typename... Args>
  T& own(Args&&... args) {
    auto holder = std::make_shared<T>(std::forward<Args>(args)...);
    T& ref = *holder;
    owned_.push_back(std::move(holder));
    return ref;
  }

 private:
  void run_events();

  std::vector<std::shared_ptr<void>> owned_;
  bool in_service_ = false;
};

namespace machine_slot {
extern Machine* current;  // the process's machine once there is one
Machine& power_on();      // makes the first one
}  // namespace machine_slot

// The process's machine. replace_machine() starts a fresh one (power-on) and returns it.
inline Machine& machine() {
  return machine_slot::current ? *machine_slot::current : machine_slot::power_on();
}
Machine& replace_machine();

}  // namespace platform
