// The controller board model at register level: write registers, step the machine clock,
// read registers, as the station would but without it.
#include "sim/at200_board.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <vector>

#include "platform/machine.h"
#include "platform/machine_time.h"
#include "platform/pc.h"
#include "platform/steady_reads.h"
#include "sim/station_machine.h"
#include "tests/station_fixture.h"

namespace sim {
namespace {

constexpr uint16_t kBase = StationMachine::kPorts.at200[0];

// A valid program as the DSP recognises it (sim/dsp_program_check.h), with empty code.
std::vector<uint32_t> valid_program(size_t words, uint32_t speed) {
  const uint32_t periods[] = {25000, 20000, 5000, 2000};
  std::vector<uint32_t> w(words, 0);
  w[0] = 0x0C0044;
  for (int n : {15, 19, 20, 21, 22, 25, 26, 27, 28, 29, 30}) w[2 * n] = 0x0D0060;
  w[0x40] = 0x515844;
  w[0x41] = speed;
  w[0x42] = periods[speed];
  w[0x43] = static_cast<uint32_t>(words);
  uint32_t sum = 0;
  for (size_t i = 0; i + 1 < words; ++i) sum += w[i];
  w.back() = (0u - sum) & 0xFFFFFF;
  return w;
}

class At200BoardTest : public qx_test::StationTest {
 protected:
  uint8_t in(uint16_t offset) { return platform::in8(kBase + offset); }
  void out(uint16_t offset, uint8_t v) { platform::out8(kBase + offset, v); }
  void send(uint32_t w) {
    out(13, uint8_t(w >> 16));
    out(14, uint8_t(w >> 8));
    out(15, uint8_t(w));
  }
  uint32_t receive() {
    uint32_t high = in(13), middle = in(14);
    return high << 16 | middle << 8 | in(15);
  }
  void command(int n) { out(9, uint8_t(0x80 | n)); }
  // Releases the DSP and bootstraps `program`; returns when the program runs.
  void boot(const std::vector<uint32_t>& program) {
    out(3, 0x05);
    for (uint32_t w : program) send(w);
    out(8, 0x08);
    wait(200);
  }
  void load(const std::vector<uint32_t>& script) {
    command(28);
    for (uint32_t w : script) send(w);
  }
  void wait(platform::MicroTime us) {
    platform::machine().clock.advance(us);
    platform::machine().service();
  }
  static uint32_t op(uint8_t opcode, uint16_t argument = 0) {
    return uint32_t{argument} << 8 | opcode;
  }
  At200Board& board() { return *hardware().at200[0]; }
};

TEST_F(At200BoardTest, PowerOnValues) {
  EXPECT_EQ(in(3), 0x00);  // DSP and FIFO held in reset
  EXPECT_EQ(in(1), 0xA0);  // not full, empty, below half
  EXPECT_EQ(in(8), 0x00);
  EXPECT_EQ(in(9), 0x12);
  EXPECT_EQ(in(10), 0x06);  // TXDE and TRDY
  EXPECT_EQ(in(11), 0x0F);
  EXPECT_EQ(in(12), 0x00);
  EXPECT_EQ(in(6), 0xFF);  // write-only
  out(6, 32);
  EXPECT_EQ(board().rate(), 32);
  EXPECT_EQ(platform::in8(0x230 + 12), 0x00);  // camera 1's board
  build_machine("at200.1.present = 0\n");
  EXPECT_EQ(platform::in8(0x230 + 12), 0xFF);  // an empty slot
  EXPECT_EQ(platform::in8(0x230 + 3), 0xFF);
}

TEST_F(At200BoardTest, TheBootstrapStartsOnlyAWholeValidProgram) {
  boot(valid_program(486, 2));
  EXPECT_EQ(board().dsp().state(), DspFirmware::State::kRunning);
  EXPECT_EQ(in(10) & 0x18, 0);
  EXPECT_EQ(board().dsp().speed_code(), 2);

  std::vector<uint32_t> program = valid_program(486, 2);
  program.pop_back();  // HF0 before the last word
  boot(program);       // no reset in between: the DSP is running, not bootstrapping
  EXPECT_EQ(board().dsp().state(), DspFirmware::State::kRunning);
  out(3, 0x01);  // reset, then the same short program
  boot(program);
  EXPECT_EQ(board().dsp().state(), DspFirmware::State::kStuck);
  EXPECT_EQ(in(10) & 0x18, 0x18);
  command(28);
  wait(10);
  EXPECT_EQ(in(9) & 0x80, 0x80);  // a stuck DSP takes no command
}

// The bootstrap ends within the write of its 512th word when HF0 never comes, and at HF0
// with the words so far: the DSP starts, or sticks on words that are no program.
TEST_F(At200BoardTest, TheBootstrapEndsAtItsLastWordOrAtHf0) {
  const std::vector<uint32_t> program = valid_program(512, 1);
  out(3, 0x05);
  for (size_t n = 0; n + 1 < program.size(); ++n) send(program[n]);
  EXPECT_EQ(in(10) & 0x1A, 0x02);  // every word taken, the DSP still bootstrapping
  EXPECT_EQ(board().dsp().state(), DspFirmware::State::kBootstrap);
  send(program.back());
  EXPECT_EQ(in(10) & 0x1A, 0x1A);  // starting
  wait(200);
  EXPECT_EQ(board().dsp().state(), DspFirmware::State::kRunning);
  EXPECT_EQ(board().dsp().speed_code(), 1);

  out(3, 0x01);  // reset; the words of a program, HF0 set before their end
  out(3, 0x05);
  const std::vector<uint32_t> short_one = valid_program(486, 2);
  for (size_t n = 0; n < 100; ++n) send(short_one[n]);
  out(8, 0x08);
  EXPECT_EQ(board().dsp().state(), DspFirmware::State::kStuck);  // 100 words: no program
  EXPECT_EQ(in(10) & 0x1A, 0x1A);
}

TEST_F(At200BoardTest, AHangingDspNeverBecomesIdle) {
  build_machine("at200.0.dsp = hang\n");
  boot(valid_program(486, 2));
  wait(1'000'000);
  EXPECT_EQ(in(10) & 0x18, 0x18);
}

TEST_F(At200BoardTest, HostCommandsWaitWhileTheDspIsInReset) {
  command(15);
  EXPECT_EQ(in(9), 0x8F);
  send(0x123456);
  EXPECT_EQ(in(10) & 0x02, 0);  // nobody takes the word
  boot(valid_program(486, 2));  // the reset drops both
  EXPECT_EQ(in(9), 0x12);
  EXPECT_EQ(in(10) & 0x02, 0x02);
}

TEST_F(At200BoardTest, StoredScriptComesBackWordByWord) {
  boot(valid_program(486, 2));
  const std::vector<uint32_t> script = {op(1, 3), op(14, 4), op(2), op(0)};
  load(script);
  EXPECT_EQ(in(10) & 0x18, 0);
  command(29);
  std::vector<uint32_t> back;
  while (in(10) & 0x01) back.push_back(receive());
  EXPECT_EQ(back, script);
  command(29);  // again: the script stays stored
  EXPECT_EQ(receive(), op(1, 3));
}

TEST_F(At200BoardTest, ReadoutFillsTheFifoAtThePixelRateAndLatchesTheFilledFlag) {
  boot(valid_program(502, 0));  // 40 KHz: one word per 25 us
  out(3, 0x05);                 // FIFO running
  load({op(14, 5000), op(0)});
  command(30);
  wait(10);
  EXPECT_EQ(in(10) & 0x18, 0x08);  // HF2 set, HF3 clear: reading out
  wait(2047 * 25);
  EXPECT_EQ(board().fifo().count(), 2047u);
  EXPECT_EQ(in(1), 0xE0);  // not full, not empty, below half
  wait(25);
  EXPECT_EQ(in(1), 0xC0);  // half full
  wait(2048 * 25);
  EXPECT_EQ(in(1), 0x40);  // filled
  uint16_t drained[4096];
  platform::in16_block(kBase, drained, 4096);
  EXPECT_EQ(in(1) & 0x80, 0);  // latched until a FIFO reset
  out(3, 0x04);
  out(3, 0x05);
  EXPECT_EQ(in(1) & 0x80, 0x80);
  wait(5000 * 25);
  EXPECT_EQ(in(10) & 0x18, 0);  // the script has ended
}

// A host that reads only flags while a line is converted (the DSP then makes its
// conversions when words are taken) sees each flag change at its conversion, and a
// register reads as the board says it stays until the time it names: in a round of
// FIFO status and ISR reads as the station's transfer loop makes, the status asked for
// one read after it was read.
TEST_F(At200BoardTest, FlagsReadAloneChangeAtTheirConversionsAndStayAsTheBoardSays) {
  boot(valid_program(502, 0));  // one word per 25 us
  out(3, 0x05);
  load({op(14, 3000), op(0)});
  command(30);
  struct Read {
    platform::MicroTime at, steady;
    uint8_t value;
  };
  std::vector<Read> reads[2];  // FIFO status, ISR
  for (int n = 0; n < 40000; ++n) {
    for (int r = 0; r < 2; ++r) {
      const uint8_t value = in(r == 0 ? 1 : 10);
      reads[r].push_back(Read{platform::machine_time(), 0, value});
    }
    for (int r = 0; r < 2; ++r)
      reads[r].back().steady =
          board().reads_steady_until(r == 0 ? 1 : 10, reads[r].back().at).value_or(0);
  }
  for (int r = 0; r < 2; ++r) {
    // Each read's value lasts at least until the time the board named with it.
    platform::MicroTime next_change = std::numeric_limits<platform::MicroTime>::max();
    for (size_t i = reads[r].size() - 1; i > 0; --i) {
      if (reads[r][i].value != reads[r][i - 1].value) next_change = reads[r][i].at;
      ASSERT_LE(reads[r][i - 1].steady, next_change) << "register " << r << " read " << i - 1;
    }
  }
  auto first = [&](uint8_t value) {
    for (const Read& read : reads[0])
      if (read.value == value) return read.at;
    return platform::MicroTime{-1};
  };
  // Half full at the 2048th word (each status read two steps after the last).
  EXPECT_NEAR(first(0xC0) - first(0xE0), 2047 * 25, 2);
}

TEST_F(At200BoardTest, AReadoutThatStopsLeavesTheDspShowingItAndAnsweringNothing) {
  build_machine("at200.0.readout_stops = 3000\n");
  boot(valid_program(502, 0));
  out(3, 0x05);
  load({op(14, 5000), op(0)});
  command(30);
  wait(5000 * 25);
  EXPECT_EQ(board().fifo().count(), 3000u);
  EXPECT_EQ(in(10) & 0x18, 0x08);  // still "reading out"
  command(29);                     // not taken: the DSP answers nothing
  wait(1000);
  EXPECT_EQ(in(9) & 0x80, 0x80);
  // A reset and a new program bring it back, and the fault does not come again.
  out(3, 0x01);
  boot(valid_program(502, 0));
  out(3, 0x05);
  load({op(14, 5000), op(0)});
  command(30);
  wait(5001 * 25);
  EXPECT_EQ(in(10) & 0x18, 0);
  EXPECT_EQ(board().fifo().count(), 4096u);  // filled: nobody drained it
}

// Words lost to a full FIFO still count: the readout stops at its word all the same.
TEST_F(At200BoardTest, AReadoutThatStopsPastAFullFifoStopsAtItsWord) {
  build_machine("at200.0.readout_stops = 6000\n");
  boot(valid_program(502, 0));  // one word per 25 us
  out(3, 0x05);
  load({op(14, 9000), op(0)});
  command(30);
  const platform::MicroTime start = platform::machine_time();
  wait(5999 * 25 - 10);
  EXPECT_EQ(board().fifo().count(), 4096u);  // the board caught up
  EXPECT_EQ(board().dsp().state(), DspFirmware::State::kRunning);
  wait(40);  // past the 6000th conversion's end
  board().fifo();
  EXPECT_EQ(board().dsp().state(), DspFirmware::State::kFrozen);
  EXPECT_LT(platform::machine_time() - start, 6002 * 25);
  EXPECT_EQ(in(10) & 0x18, 0x08);  // still "reading out"
}

TEST_F(At200BoardTest, AHostThatDrainsTooSlowlyOverflowsTheFifo) {
  struct Drain {
    platform::MicroTime pause;  // after each 2048-word block
    bool overflows;
  };
  for (Drain d : {Drain{0, false}, Drain{8000, true}}) {  // a conversion every 2 us (500 KHz)
    SCOPED_TRACE(d.pause);
    build_machine();
    boot(valid_program(503, 3));
    load({op(1, 40), op(14, 512), op(2), op(0)});  // 20480 words
    command(30);
    int read = 0;
    uint16_t chunk[2048];
    while (in(10) & 0x18) {
      if (in(1) & 0x20) continue;
      platform::in16_block(kBase, chunk, 2048);
      read += 2048;
      wait(d.pause);
    }
    while (in(1) & 0x40) {
      platform::in16(kBase);
      ++read;
    }
    EXPECT_EQ((in(1) & 0x80) == 0, d.overflows);
    if (!d.overflows) {
      EXPECT_EQ(read, 40 * 512);
    }
  }
}

TEST_F(At200BoardTest, AnExposureKeepsHf3SetForItsWholeTime) {
  boot(valid_program(486, 2));
  load({op(4, 1000), op(5, 30), op(0)});
  command(30);
  wait(29'900'000);
  EXPECT_EQ(in(10) & 0x18, 0x10);
  // The board has booked its next action, so an idle station's clock jumps to it.
  EXPECT_NEAR(platform::machine().time_to_next_event(platform::kMicrosPerSecond), 100'000, 10);
  wait(100'010);
  EXPECT_EQ(in(10) & 0x18, 0);
  command(15);  // stop: a new run can be cut short
  command(30);
  wait(10);
  EXPECT_EQ(in(10) & 0x18, 0x10);
  command(15);
  wait(1);
  EXPECT_EQ(in(10) & 0x18, 0);
}

TEST_F(At200BoardTest, ARunCommandWhileAScriptRunsStaysPendingAndRunsWhenItEnds) {
  boot(valid_program(486, 2));
  load({op(4, 1000), op(5, 2), op(0)});  // 2 s
  command(30);
  wait(1'000'000);
  load({op(4, 1000), op(5, 3), op(0)});  // stored while the first runs
  command(30);
  EXPECT_EQ(in(9) & 0x80, 0x80);  // not taken: the host sees it pending
  wait(990'000);
  EXPECT_EQ(in(9) & 0x80, 0x80);
  // Long after the first script's end the host looks again: the command was taken when
  // that script ended, and the second runs its 3 s from then.
  wait(2'400'000);
  EXPECT_EQ(in(9) & 0x80, 0);
  EXPECT_EQ(in(10) & 0x18, 0x10);
  wait(700'000);
  EXPECT_EQ(in(10) & 0x18, 0);
}

// A board brought back to power-on after any use behaves as a fresh one: the same register
// reads, words and times, with the same DSP fault (a readout that stops does so again).
class At200BoardResetTest : public At200BoardTest,
                            public ::testing::WithParamInterface<const char*> {
 protected:
  // What a host session sees from power-on: register reads, a program's start, a stored
  // parameter, and an exposure through the shutter with a binned readout of part of the
  // CCD (its words and flags), with machine times counted from the session's start.
  std::vector<uint64_t> session() {
    const platform::MicroTime start = platform::machine_time();
    std::vector<uint64_t> seen;
    for (uint16_t r : {1, 3, 8, 9, 10, 11}) seen.push_back(in(r));
    boot(valid_program(502, 0));
    seen.push_back(in(10));
    seen.push_back(board().dsp().parameter_a());
    seen.push_back(board().dsp().parameter_b());
    command(26);
    send(0x000007);
    seen.push_back(board().dsp().parameter_a());
    out(3, 0x05);
    load({op(6), op(5, 20), op(7), op(10, 3), op(13, 2), op(1, 4), op(11, 2), op(12, 20),
          op(14, 150), op(12, 232), op(2), op(0)});
    command(30);
    while ((in(10) & 0x18) && platform::machine_time() - start < 2'000'000) {
      while (in(1) & 0x40) seen.push_back(platform::in16(kBase));
      seen.push_back(platform::machine_time() - start);
      wait(997);
    }
    seen.push_back(in(10));
    seen.push_back(platform::machine_time() - start);
    return seen;
  }
  // Leaves every part changed: another program with its delays, parameters, MPP mode
  // off, gain and preamplifier set, words in the FIFO and a script under way, shutter open.
  void use_otherwise() {
    out(3, 0x00);  // the DSP reset, for a new program
    boot(valid_program(503, 3));
    command(19);
    send(2);
    command(27);
    send(0x123456);
    command(21);
    command(25);
    out(3, 0x05);
    load({op(15, 1), op(17), op(6), op(5, 9), op(11, 7), op(13, 4), op(14, 900), op(0)});
    command(30);
    wait(150'000);
    platform::in16(kBase);
    out(6, 12);
    out(11, 0x33);
  }
};

TEST_P(At200BoardResetTest, AfterUseBehavesAsFresh) {
  build_machine(GetParam());
  board().ccd().set_light_source([](platform::MicroTime, int, float* rate) {
    for (int p = 0; p < CcdModel::kLines * CcdModel::kColumns; ++p)
      rate[p] = static_cast<float>(p % 977) * 40;
  });
  const std::vector<uint64_t> fresh = session();
  ASSERT_GT(fresh.size(), 100u);
  use_otherwise();
  board().power_on_reset();
  EXPECT_EQ(session(), fresh);
  EXPECT_EQ(board().rate(), 0);
}

INSTANTIATE_TEST_SUITE_P(Faults, At200BoardResetTest,
                         ::testing::Values("", "at200.0.readout_stops = 333\n",
                                           "at200.0.dsp = hang\n"));

TEST_F(At200BoardTest, MppModeChangesOnlyWhenApplied) {
  boot(valid_program(486, 2));
  command(21);
  EXPECT_TRUE(board().ccd().mpp());
  command(25);
  EXPECT_FALSE(board().ccd().mpp());
  command(22);
  command(25);
  EXPECT_TRUE(board().ccd().mpp());
}

// The steps of a script that the host cannot see (line shifts, discards, loops) book no
// wake: an idle host's clock jumps straight to the script's end, a poll of the flags
// passes them in one go, and a board looked at seldom reads at each look as one looked at
// on every step, words and all.
TEST_F(At200BoardTest, AScriptsHiddenStepsWakeNoIdleHostAndReadAsTheyWould) {
  const std::vector<uint32_t> readout = {op(13, 2),  op(1, 20), op(11, 1), op(12, 10),
                                         op(14, 50), op(2),     op(0)};
  struct Look {
    platform::MicroTime at;
    uint8_t isr, fifo;
    bool operator==(const Look&) const = default;
  };
  struct Session {
    std::vector<Look> looks;
    platform::MicroTime ended;  // when the waiting host first saw the flags clear
    int waits;                  // idle jumps or polls it took to see it
    std::vector<uint16_t> words;
  };
  enum class Host { kEveryStep, kSeldom, kIdle, kPoll };
  auto session = [&](Host host) {
    board().power_on_reset();
    boot(valid_program(486, 2));
    out(3, 0x05);
    load(readout);
    command(30);
    const platform::MicroTime start = platform::machine_time();
    Session s{{}, 0, 0, {}};
    // A look at the flags at `at` from the start (and at the FIFO status a call later),
    // at times the two looking hosts share.
    const platform::MicroTime apart = host == Host::kEveryStep ? 2 : 98;
    for (platform::MicroTime at = apart; host <= Host::kSeldom && at <= 98 * 80; at += apart) {
      platform::machine().clock.advance_to(start + at - 1);
      s.looks.push_back({at, in(10), in(1)});
    }
    while (in(10) & 0x18) {
      ++s.waits;
      if (host == Host::kIdle) platform::machine().idle_jump();
      if (host == Host::kPoll) platform::pass_steady_reads(kBase + 10, start + 1'000'000);
    }
    s.ended = platform::machine_time() - start;
    while (in(1) & 0x40) s.words.push_back(platform::in16(kBase));
    return s;
  };
  const Session every = session(Host::kEveryStep);
  ASSERT_EQ(every.words.size(), 1000u);
  EXPECT_EQ(every.looks.back().isr & 0x18, 0);  // the script ended in the looks' span
  const Session seldom = session(Host::kSeldom);
  ASSERT_EQ(seldom.looks.size(), 80u);
  for (const Look& look : seldom.looks) {
    SCOPED_TRACE(look.at);
    EXPECT_EQ(every.looks[look.at / 2 - 1], look);
  }
  EXPECT_EQ(seldom.words, every.words);
  // The script ended after the last look that saw the flags set, by the first that did not.
  const auto first_clear = std::find_if(every.looks.begin(), every.looks.end(),
                                        [](const Look& l) { return !(l.isr & 0x18); });
  ASSERT_NE(first_clear, every.looks.begin());
  const Session polled = session(Host::kPoll), idle = session(Host::kIdle);
  EXPECT_GT(polled.ended, std::prev(first_clear)->at);
  EXPECT_LE(polled.ended, first_clear->at);
  EXPECT_EQ(idle.ended, polled.ended + 1);  // its clock jumped to the end, then it read
  for (const Session* s : {&polled, &idle}) {
    EXPECT_LE(s->waits, 3);
    EXPECT_EQ(s->words, every.words);
  }
}

}  // namespace
}  // namespace sim
