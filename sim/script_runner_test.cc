// Scripts run in machine time: when the words come, loops, shutter and exposure timing.
#include "sim/script_runner.h"

#include <gtest/gtest.h>

#include <vector>

#include "tests/station_fixture.h"

namespace sim {
namespace {

// Builds scripts word by word, the argument above an 8-bit opcode (op(14, 3) is 0x30E), and runs
// them on a ScriptRunner whose sink collects the converted words. Machine time moves only through
// advance_to, so a test can stop one microsecond before a step ends and again when it does. The
// word count, running() and the charge on the CCD then show which steps have taken place.
uint32_t op(uint8_t opcode, uint16_t argument = 0) { return uint32_t{argument} << 8 | opcode; }

class ScriptRunnerTest : public qx_test::StationTest, public PixelSink {
 protected:
  void SetUp() override {
    StationTest::SetUp();
    ccd_.electronics().noise = false;
    ccd_.electronics().dark_factor = 0;
    ccd_.clear(0);
  }
  void take_pixel(uint16_t w) override { words_.push_back(w); }
  CameraHead head_;
  CcdModel ccd_{0, head_};
  std::vector<uint16_t> words_;
  ScriptRunner runner_{ccd_, *this};
};

TEST_F(ScriptRunnerTest, EachConversionDeliversItsWordWhenItEnds) {
  ScriptSettings settings;
  settings.pixel_period = 25;
  runner_.start(0, {op(14, 3), op(0)}, settings);
  EXPECT_TRUE(runner_.reads_out());
  runner_.advance_to(25);  // 1 us to fetch the operation, then 25 us per conversion
  EXPECT_EQ(words_.size(), 0u);
  runner_.advance_to(26);
  EXPECT_EQ(words_.size(), 1u);
  runner_.advance_to(75);
  EXPECT_EQ(words_.size(), 2u);
  EXPECT_TRUE(runner_.running());
  runner_.advance_to(76);
  EXPECT_EQ(words_.size(), 3u);
  EXPECT_FALSE(runner_.running());
}

TEST_F(ScriptRunnerTest, LoopsRepeatTheirBody) {
  struct Case {
    const char* what;
    std::vector<uint32_t> script;
    size_t words;
  };
  // Nested: three outer passes of two inner words and one more give 3 * (2 + 1) = 9. In the loop
  // of no passes, the skip must count the inner loop's start, or it would stop at the first
  // OP_END_DO. Opcode 24 is one past OP_FLASH.
  const Case cases[] = {
      {"nested", {op(1, 3), op(1, 2), op(14, 1), op(2), op(14, 1), op(2), op(0)}, 9},
      {"no passes", {op(1, 0), op(14, 5), op(1, 2), op(2), op(2), op(14, 1), op(0)}, 1},
      {"a stray end", {op(2), op(14, 2), op(0)}, 2},
      {"an unknown operation stops it", {op(14, 1), op(24), op(14, 1), op(0)}, 1},
      {"no terminator", {op(14, 2)}, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    words_.clear();
    runner_.start(0, c.script, ScriptSettings{});
    runner_.advance_to(platform::kMicrosPerSecond);
    EXPECT_EQ(words_.size(), c.words);
    EXPECT_FALSE(runner_.running());
  }
}

TEST_F(ScriptRunnerTest, TheShutterLetsLightInFromItsOpeningDelayToTheCloseCommand) {
  ccd_.set_light_source([](platform::MicroTime, int, float* rate) {
    for (int i = 0; i < 512 * 512; ++i) rate[i] = 1000;
  });
  ScriptSettings settings;  // delays of 5 steps of 10 ms
  // The scale makes one exposure unit 1 s. With 1 us to fetch each operation, the steps end at 1,
  // 50'002, 2'050'003 and 2'100'004 us; the light stops at the start of the close operation, not
  // at its end.
  runner_.start(0, {op(4, 1000), op(6), op(5, 2), op(7), op(0)}, settings);
  EXPECT_FALSE(runner_.reads_out());
  runner_.advance_to(2'100'003);
  EXPECT_TRUE(runner_.running());  // the close delay still runs
  runner_.advance_to(2'100'004);
  EXPECT_FALSE(runner_.running());
  EXPECT_FALSE(ccd_.shutter_open());
  // Open from 50'002 us (scale, then the opening and its delay) to 2'050'003 us.
  EXPECT_NEAR(ccd_.charge(3'000'000, 100, 100), 2000.001, 0.01);
}

// A sink that keeps `kept` words and then loses every further one, either telling the
// runner so (which then makes those conversions without words) or dropping them itself.
class FillingSink : public PixelSink {
 public:
  FillingSink(uint32_t kept, bool tells) : kept_(kept), tells_(tells) {}
  void take_pixel(uint16_t word) override {
    if (words.size() < kept_) words.push_back(word);
  }
  uint32_t pixels_kept_ahead() const override {
    return tells_ ? kept_ - static_cast<uint32_t>(words.size()) : kKeepsAll;
  }
  uint32_t lose_pixels(uint32_t count) override { return tells_ ? count : 0; }
  std::vector<uint16_t> words;

 private:
  uint32_t kept_;
  bool tells_;
};

TEST_F(ScriptRunnerTest, WordsTheSinkLosesAreNotMadeAndChangeNothingElse) {
  struct Run {
    std::vector<uint16_t> kept, after;
    platform::MicroTime ended;
  };
  auto run = [&](bool tells) {
    CcdModel ccd(0, head_);
    ccd.electronics().dark_factor = 1e4;
    ccd.clear(0);
    FillingSink sink(1000, tells);
    ScriptRunner runner(ccd, sink);
    ScriptSettings settings;
    settings.pixel_period = 2;
    // Lines of 552 conversions, binned by 3, the sink full from the second line on.
    runner.start(0, {op(13, 3), op(1, 9), op(11, 1), op(14, 184), op(2), op(0)}, settings);
    for (platform::MicroTime t = 0; runner.running(); t += 777) runner.advance_to(t);
    Run r{sink.words, {}, runner.ended_at()};
    ccd.parallel_shift(runner.ended_at() + 10, 1);
    for (int n = 0; n < 552; ++n) r.after.push_back(ccd.convert(1));
    return r;
  };
  const Run told = run(true), dropped = run(false);
  EXPECT_EQ(told.kept, dropped.kept);
  EXPECT_EQ(told.kept.size(), 1000u);
  EXPECT_EQ(told.after, dropped.after);
  EXPECT_EQ(told.ended, dropped.ended);
}

// A look-ahead finds where a script ends (or how far it has got past a horizon) from the
// running one's control flow alone: the same end as running it, with the CCD and the sink
// left as they were, so the real run makes the same words afterwards.
TEST_F(ScriptRunnerTest, ALookAheadFindsTheScriptsEndWithoutActing) {
  struct Case {
    const char* what;
    std::vector<uint32_t> script;
  };
  const Case cases[] = {
      {"a binned readout", {op(13, 2), op(1, 4), op(11, 2), op(12, 20), op(14, 150), op(2), op(0)}},
      {"shutter and exposure", {op(4, 2), op(6), op(5, 7), op(7), op(10, 3), op(14, 5), op(0)}},
      {"nested loops and a stray end", {op(2), op(1, 3), op(1, 2), op(14, 1), op(2), op(2), op(0)}},
      {"loops past their depth",
       {op(1, 2), op(1, 2), op(1, 2), op(1, 2), op(1, 2), op(1, 2), op(1, 2), op(1, 2), op(1, 2),
        op(14, 1), op(0)}},
      {"a loop of no passes", {op(1, 0), op(14, 5), op(2), op(14, 1), op(0)}},
      {"an unknown operation", {op(14, 1), op(24), op(14, 1), op(0)}},
      {"no terminator", {op(11, 3), op(14, 2)}},
      {"long nested loops", {op(1, 300), op(1, 40), op(12, 3), op(2), op(10, 1), op(2), op(0)}},
      {"a loop whose first pass sets its unit", {op(1, 50), op(5, 1), op(4, 2), op(2), op(0)}},
      {"a loop that ends the script in a pass",
       {op(1, 900), op(12, 1), op(1, 2), op(24), op(2), op(2)}},
  };
  ccd_.electronics().dark_factor = 1e4;  // charge in every cell, for the shifts to move
  ScriptSettings settings;
  settings.pixel_period = 3;
  settings.open_delay = 1;
  settings.close_delay = 2;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Run alone, for reference.
    ccd_.clear(0);
    words_.clear();
    runner_.start(0, c.script, settings);
    runner_.advance_to(platform::kMicrosPerSecond);
    ASSERT_FALSE(runner_.running());
    const platform::MicroTime end = runner_.ended_at();
    const std::vector<uint16_t> alone = words_;
    // Looked ahead of first, a little way (at most that step's end) and then to the end.
    ccd_.clear(0);
    words_.clear();
    ScriptRunner ahead(ccd_, *this);
    runner_.start(0, c.script, settings);
    const platform::MicroTime beyond = ahead.look_ahead(runner_, 10);
    EXPECT_TRUE(beyond > 10 || beyond == end);
    EXPECT_LE(beyond, end);
    for (platform::MicroTime horizon = 0; horizon < end; horizon += 997) {
      const platform::MicroTime next = ahead.look_ahead(runner_, horizon);
      EXPECT_TRUE(next > horizon || next == end);
      EXPECT_LE(next, end);
    }
    EXPECT_EQ(ahead.look_ahead(runner_, platform::kMicrosPerSecond), end);
    EXPECT_TRUE(words_.empty());
    runner_.advance_to(end - 1);
    EXPECT_TRUE(runner_.running());
    runner_.advance_to(end);
    EXPECT_FALSE(runner_.running());
    EXPECT_EQ(words_, alone);
    // A script started anew is followed anew.
    runner_.start(end, c.script, settings);
    EXPECT_EQ(ahead.look_ahead(runner_, platform::kMicrosPerSecond), 2 * end);
  }
}

}  // namespace
}  // namespace sim
