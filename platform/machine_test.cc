// The machine: due events in time order, interrupt delivery at platform calls, the
// idle jump of a virtual clock, and memory windows that alias.
#include "platform/machine.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <vector>

#include "platform/host_time.h"
#include "platform/machine_time.h"
#include "platform/pc.h"

namespace platform {
namespace {

TEST(MachineTest, EventsRunInTimeOrderAtPlatformCalls) {
  Machine& m = replace_machine();
  m.clock.use_virtual(1000);
  std::vector<int> order;
  m.events.schedule(1005, [&] { order.push_back(2); });
  m.events.schedule(1003, [&] { order.push_back(1); });
  EventId cancelled = m.events.schedule(1004, [&] { order.push_back(99); });
  m.events.schedule(1005, [&] {
    order.push_back(3);
    m.events.schedule(1005, [&] { order.push_back(4); });  // due at once: runs in the same pass
  });
  m.events.cancel(cancelled);
  for (int i = 0; i < 4; ++i) in8(0x300);  // four platform calls: the clock reads 1004
  EXPECT_EQ(machine_time(), 1004);
  EXPECT_EQ(machine_time(), 1004);  // reading the time is no platform call
  EXPECT_EQ(order, std::vector<int>{1});
  in8(0x300);
  EXPECT_EQ(order, (std::vector<int>{1, 2, 3, 4}));
  EXPECT_EQ(in8(0x300), 0xFF);  // nothing at that port
}

TEST(MachineTest, AfterAnEventActionThrowsPowerOnServesEventsAgain) {
  Machine& m = replace_machine();
  m.clock.use_virtual(1000);
  struct RunEnded {};
  m.events.schedule(1001, [] { throw RunEnded{}; });
  EXPECT_THROW(m.tick(), RunEnded);
  bool ran = false;
  m.events.schedule(1002, [&] { ran = true; });
  m.tick();
  EXPECT_FALSE(ran);  // still in service: a kept machine would serve no event again
  m.power_on_reset();
  m.events.schedule(m.clock.now() + 1, [&] { ran = true; });
  m.tick();
  EXPECT_TRUE(ran);
  replace_machine();
}

TEST(MachineTest, IdleJumpGoesToTheNextEventOrAShortStep) {
  Machine& m = replace_machine();
  m.clock.use_virtual(0);
  bool ran = false;
  m.events.schedule(5000, [&] { ran = true; });
  m.idle_jump();
  EXPECT_EQ(m.clock.now(), 5000);
  EXPECT_TRUE(ran);
  m.idle_jump();
  EXPECT_EQ(m.clock.now(), 5000 + kIdleJump);
}

struct TestLine : InterruptLine {
  int acks = 0;
  void raise() { set_asserted(true); }
  uint8_t acknowledge() override {
    ++acks;
    set_asserted(false);
    return 0x0C;
  }
};

int g_handled = 0;
void handler() {
  ++g_handled;
  EXPECT_FALSE(machine().cpu.interrupts_enabled());
}

TEST(MachineTest, InterruptsWaitForTheFlagAndRunTheInstalledVector) {
  Machine& m = replace_machine();
  TestLine line;
  m.cpu.attach_interrupt_line(&line);
  InterruptVector old = get_vector(0x0C);
  InterruptVector mine = program_vector(handler);
  set_vector(0x0C, mine);
  EXPECT_EQ(peek16(FarPtr{0, 0x0C * 4 + 2}), mine.address.segment);  // the table in memory
  g_handled = 0;
  disable_interrupts();
  line.raise();
  in8(0x300);
  EXPECT_EQ(g_handled, 0);
  enable_interrupts();
  EXPECT_EQ(g_handled, 1);
  EXPECT_TRUE(m.cpu.interrupts_enabled());
  set_vector(0x0C, old);
  EXPECT_EQ(get_vector(0x0C), old);
  m.cpu.attach_interrupt_line(nullptr);
}

TEST(MachineTest, WindowsOntoTheSameDeviceMemoryShowTheSameBytes) {
  Machine& m = replace_machine();
  SharedMemory pool(64 * 1024);
  m.memory.map_window(0xE0000, 16384, pool, 16384);
  m.memory.map_window(0xE4000, 16384, pool, 16384);
  m.memory.at(FarPtr{0xE000, 10})[0] = 42;
  EXPECT_EQ(m.memory.at(FarPtr{0xE400, 10})[0], 42);
  EXPECT_EQ(pool.data()[16384 + 10], 42);
  m.memory.unmap_window(0xE4000, 16384);
  EXPECT_EQ(m.memory.at(FarPtr{0xE400, 10})[0], 0);
}

}  // namespace
}  // namespace platform

namespace platform {
namespace {

TEST(HostClockTest, TimeTheHostTakesAwayIsNotMachineTime) {
  Machine& m = replace_machine();
  m.clock.use_host();
  const MicroTime host_start = host_monotonic_time();
  m.tick();
  MicroTime before = m.clock.now();
  usleep(30'000);  // as if the host had switched the process out mid-transfer
  m.tick();
  MicroTime gap = m.clock.now() - before;
  // About the threshold passes; not the 30 ms the host took.
  EXPECT_GT(gap, kLostTimeThreshold / 2);
  EXPECT_LT(gap, 20'000);
  // An idle wait brings the machine back to the host's time: the 30 ms pass after all.
  MicroTime host_before = host_local_time();
  m.clock.resync();
  MicroTime host_after = host_local_time();
  EXPECT_GE(m.clock.now() - before, 30'000);
  EXPECT_LE(m.clock.now() - before, host_monotonic_time() - host_start);
  // The date and time are the host's own.
  EXPECT_GE(m.clock.wall_now(), host_before);
  EXPECT_LE(m.clock.wall_now(), host_after);
}

}  // namespace
}  // namespace platform
