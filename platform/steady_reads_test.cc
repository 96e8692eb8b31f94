// A poll's unchanged reads passed in one go: the clock lands where the last read that
// could not differ would have left it, short of a due event and of the poll's limit, and
// a poll so helped, of one register or a round of two, ends at the same time with the
// same value as one that reads each time.
#include "platform/steady_reads.h"

#include <gtest/gtest.h>

#include <limits>
#include <optional>
#include <utility>
#include <vector>

#include "platform/machine.h"
#include "platform/machine_time.h"
#include "platform/pc.h"

namespace platform {
namespace {

constexpr uint16_t kPort = 0x300;

// Two registers: offset n reads 0 until changes_at + n * 3, then 1; a read changes nothing.
struct SteppingDevice : PortDevice {
  MicroTime changes_at = 0;
  bool steady = true;  // answers how long it stays so
  int reads = 0;
  uint8_t read8(uint16_t offset) override {
    ++reads;
    return machine_time() >= change(offset) ? 1 : 0;
  }
  void write8(uint16_t, uint8_t) override {}
  std::optional<MicroTime> reads_steady_until(uint16_t offset, MicroTime since) override {
    if (!steady) return std::nullopt;
    return since < change(offset) ? change(offset) : std::numeric_limits<MicroTime>::max();
  }
  MicroTime change(uint16_t offset) const { return changes_at + offset * 3; }
};

struct InterruptAsserted : InterruptLine {
  InterruptAsserted() { set_asserted(true); }
  uint8_t acknowledge() override { return 0x0C; }
};

class SteadyReadsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Machine& m = replace_machine();
    m.clock.use_virtual(1000);
    m.bus.attach(kPort, 2, &device_);
  }
  void TearDown() override { replace_machine(); }
  SteppingDevice device_;
};

TEST_F(SteadyReadsTest, TheClockStopsShortOfAChangeAnEventAndTheLimit) {
  struct Case {
    const char* name;
    MicroTime changes_at;
    std::optional<MicroTime> event_at;
    MicroTime limit;
    MicroTime lands_at;
  };
  for (const Case& c : {
           Case{"up to the change", 1200, std::nullopt, 1500, 1199},
           Case{"up to the event", 1200, 1100, 1500, 1099},
           Case{"up to the limit", 1200, std::nullopt, 1050, 1049},
           Case{"the next read may differ", 1001, std::nullopt, 1500, 1000},
       }) {
    SCOPED_TRACE(c.name);
    SetUp();
    device_.changes_at = c.changes_at;
    bool ran = false;
    if (c.event_at) machine().events.schedule(*c.event_at, [&] { ran = true; });
    pass_steady_reads(kPort, c.limit);
    EXPECT_EQ(machine_time(), c.lands_at);
    EXPECT_FALSE(ran);  // passing reads runs nothing
    EXPECT_EQ(device_.reads, 0);
  }
}

TEST_F(SteadyReadsTest, NothingPassesWhenAReadMightDoMore) {
  device_.changes_at = 5000;
  device_.steady = false;  // the device does not say
  pass_steady_reads(kPort, 9000);
  EXPECT_EQ(machine_time(), 1000);

  device_.steady = true;
  InterruptAsserted line;  // the next call would deliver an interrupt
  machine().cpu.attach_interrupt_line(&line);
  pass_steady_reads(kPort, 9000);
  EXPECT_EQ(machine_time(), 1000);
  machine().cpu.attach_interrupt_line(nullptr);

  machine().clock.use_host();  // on real time every read is made
  const MicroTime before = machine_time();
  pass_steady_reads(kPort, before + 9000);
  EXPECT_LT(machine_time(), before + 4000);
}

// Polls of one register and rounds over two (the second, read second, changing later;
// the poll stops on the first or the second reading 1).
TEST_F(SteadyReadsTest, AHelpedPollEndsAsOneThatReadsEachTime) {
  struct Poll {
    MicroTime ended;
    uint8_t value;
  };
  auto poll = [&](bool helped, const std::vector<uint16_t>& round, uint16_t stops_on,
                  MicroTime changes_at) {
    SetUp();
    device_.changes_at = changes_at;
    machine().events.schedule(1300, [] {});
    const MicroTime deadline = machine_time() + 2000;
    for (;;) {
      for (uint16_t port : round) {
        const uint8_t value = in8(port);
        if (port == stops_on && value == 1) return Poll{machine_time(), value};
      }
      if (machine_time() >= deadline) return Poll{machine_time(), 0};
      if (helped) pass_steady_reads(round, deadline);
    }
  };
  const std::vector<uint16_t> one{kPort}, two{kPort, kPort + 1};
  for (const auto& [round, stops_on] :
       {std::pair{one, kPort}, std::pair{two, kPort}, std::pair{two, uint16_t{kPort + 1}}})
    for (MicroTime changes_at : {1001, 1002, 1250, 1300, 1777, 2999, 5000}) {
      const Poll each = poll(false, round, stops_on, changes_at);
      const Poll helped = poll(true, round, stops_on, changes_at);
      EXPECT_EQ(helped.ended, each.ended) << round.size() << " " << stops_on << " " << changes_at;
      EXPECT_EQ(helped.value, each.value) << changes_at;
    }
}

}  // namespace
}  // namespace platform
