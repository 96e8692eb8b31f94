// rd through the controller model: its register-level sequence, images that land in EMS
// binned and windowed as the region asks, how the signal follows exposure time, gain,
// binning, shutter and temperature, and the failures (no data, FIFO overflow, a
// controller that never finishes, a break) with what each leaves behind.
#include "camera/readout.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "camera/at200.h"
#include "camera/camera_commands.h"
#include "camera/cameras.h"
#include "camera/operation_script.h"
#include "interp/interp_state.h"
#include "interp/parser.h"
#include "interp/program.h"
#include "platform/machine.h"
#include "sim/ccd_physics.h"
#include "station/data_file.h"
#include "station/date_time.h"
#include "tests/camera_fixture.h"
#include "tests/port_trace.h"

namespace camera {
namespace {

using qx_test::PortAccess;
constexpr platform::MicroTime kSecond = platform::kMicrosPerSecond;

class ReadoutTest : public qx_test::CameraTest {
 protected:
  uint16_t word(uint32_t i) {
    const int16_t handle = current.misc->ems_handle;
    return reinterpret_cast<uint16_t*>(ems().page_data(handle, uint16_t(i / 8192)))[i % 8192];
  }
  std::vector<uint16_t> image(uint32_t words) {
    std::vector<uint16_t> w(words);
    for (uint32_t i = 0; i < words; ++i) w[i] = word(i);
    return w;
  }
  std::vector<uint8_t> header() { return {current.header, current.header + kHeaderSize}; }
  platform::MicroTime now() { return platform::machine().clock.now(); }
};

// After 1 s, each pixel holds (line + 2 column) % 900 ADU of charge at gain 1.
float ramp(int line, int column) { return 8.0f * float((line + 2 * column) % 900); }
float uniform(int, int) { return 800.0f; }
float dark_only(int, int) { return 0.0f; }

TEST_F(ReadoutTest, RdLoadsTheReadoutScriptResetsTheFifoAndThenOnlyReads) {
  run_line("type 3 expose 0");
  wait_until_dsp_idle();
  qx_test::PortTrace trace(platform::machine().bus, 0x220, 16, board(0));
  trace.record_reads(true);
  const uint8_t control = board(0).control();
  run_line("rd");
  EXPECT_EQ(take_output(), "");

  std::vector<PortAccess> expected = {{true, kCvr, 0x80 | kHostLoadScript}};
  for (const ScriptWord& w : readout_script()) {
    expected.push_back({true, kTxHigh, uint16_t(w.argument >> 8)});
    expected.push_back({true, kTxMiddle, uint16_t(w.argument & 0xFF)});
    expected.push_back({true, kTxLow, w.opcode});
  }
  expected.push_back({true, kControl, uint8_t(control & ~kControlFifoRun)});
  expected.push_back({true, kControl, uint8_t(control | kControlFifoRun)});
  expected.push_back({true, kCvr, 0x80 | kHostRunScript});
  EXPECT_EQ(trace.writes(), expected);

  const std::vector<PortAccess>& all = trace.accesses();
  auto run = std::find(all.begin(), all.end(), expected.back());
  ASSERT_NE(run, all.end());
  size_t data_words = 0;
  for (auto a = run + 1; a != all.end(); ++a) {
    ASSERT_FALSE(a->write);
    ASSERT_TRUE(a->offset == kFifoData || a->offset == kFifoStatus || a->offset == kIsr)
        << "offset " << a->offset;
    data_words += a->offset == kFifoData;
  }
  EXPECT_EQ(data_words, 65536u);
  EXPECT_EQ(current.misc->image_size, 65536);
}

// A region and binning as the commands set them.
struct Region {
  const char* name;
  const char* setup;
  int corg, rorg, cols, rows, binning;
};

TEST_F(ReadoutTest, ExposeAndRdLandThePartOfTheSceneTheRegionSelects) {
  const Region regions[] = {
      {"full frame 2x2", "roi 0 0 512 512 sb 2 pb 2", 0, 0, 512, 512, 2},
      {"window 1x1", "roi 100 50 200 300 sb 1 pb 1", 100, 50, 200, 300, 1},
      {"window 4x4", "roi 64 128 256 128 sb 4 pb 4", 64, 128, 256, 128, 4},
      {"full frame 1x1 at 500 KHz", "rr 3 roi 0 0 512 512 sb 1 pb 1", 0, 0, 512, 512, 1},
  };
  for (const Region& r : regions) {
    SCOPED_TRACE(r.name);
    start_cameras();
    use_quiet_ccd(0, ramp);
    run_line(r.setup);
    take_output();  // rr's configuration lines
    run_line("type 1 scale 1000 expose 1 rd");
    EXPECT_EQ(take_output(), "");
    const uint32_t words = uint32_t(r.cols * r.rows / (r.binning * r.binning));
    EXPECT_EQ(current.misc->image_size, int32_t(words));
    const int first_line = 512 - r.corg - r.cols;
    const int per_line = r.rows / r.binning;
    uint32_t wrong = 0;
    for (uint32_t i = 0; i < words; ++i) {
      const int line = first_line + int(i) / per_line * r.binning;
      const int column = r.rorg + int(i) % per_line * r.binning;
      int expected = 400;
      for (int dl = 0; dl < r.binning; ++dl)
        for (int dc = 0; dc < r.binning; ++dc) expected += (line + dl + 2 * (column + dc)) % 900;
      if (word(i) != expected && wrong++ < 3)
        ADD_FAILURE() << "word " << i << " is " << word(i) << ", not " << expected;
    }
    EXPECT_EQ(wrong, 0u);
    EXPECT_EQ(header_misc(current.header).image_size, int32_t(words));
    EXPECT_EQ(std::memcmp(current.header, current.misc, sizeof(MISC)), 0);
    EXPECT_EQ(header_exp(current.header).cols, r.cols);
    EXPECT_EQ(header_sys(current.header).speed(), current.sys->speed());
  }
}

TEST_F(ReadoutTest, TheWaitRunsTheIdleRoutineUntilTheExposureEnds) {
  use_quiet_ccd(0, uniform);
  run_line("type 1 scale 1000 expose 3");
  const platform::MicroTime start = now();
  run_line("rd");
  EXPECT_GE(now() - start, 3 * kSecond);
  EXPECT_LT(now() - start, 5 * kSecond);
  EXPECT_GE(station::seconds_of_day(station::time_now), 21 * 3600 + 30 * 60 + 3u);
  EXPECT_EQ(current.misc->image_size, 65536);
}

struct Level {
  const char* line;
  float (*scene)(int, int);
  uint16_t expected;  // every word of the 1x1 (or binned) image
};

TEST_F(ReadoutTest, SignalFollowsExposureTimeGainAndBinningUpToSaturation) {
  const Level levels[] = {
      {"type 1 scale 1000 gain 1 sb 1 pb 1 expose 1", uniform, 500},
      {"type 1 scale 1000 gain 1 sb 1 pb 1 expose 3", uniform, 700},
      {"type 1 scale 1 gain 1 sb 1 pb 1 expose 1000", uniform, 500},
      {"type 1 scale 1000 gain 4 sb 1 pb 1 expose 1", uniform, 800},
      {"type 2 scale 1000 gain 1 sb 2 pb 2 expose 1", uniform, 800},
      {"type 6 scale 1000 gain 4 sb 4 pb 4 expose 1", uniform, 6800},
      {"type 4 scale 1000 gain 4 sb 4 pb 4 expose 10", uniform, 16383},
      {"type 5 scale 1000 gain 4 sb 1 pb 1 expose 1", uniform, 400},  // shutter closed
      {"type 3 scale 1000 gain 4 sb 1 pb 1 expose 10", uniform, 400},
  };
  for (const Level& l : levels) {
    SCOPED_TRACE(l.line);
    start_cameras();
    use_quiet_ccd(0, l.scene);
    run_line(std::string(l.line) + " rd");
    const std::vector<uint16_t> w = image(uint32_t(current.misc->image_size));
    ASSERT_FALSE(w.empty());
    EXPECT_EQ(*std::min_element(w.begin(), w.end()), l.expected);
    EXPECT_EQ(*std::max_element(w.begin(), w.end()), l.expected);
  }
}

// Hundredths of a second since midnight: of a stamp, of a machine time.
int64_t hundredths(const station::TimeRecord& t) {
  return ((t.hour * 60 + t.minute) * 60 + t.second) * 100 + t.hundredths;
}
int64_t hundredths(platform::MicroTime t) {
  const platform::CivilTime c = platform::to_civil(t);
  return ((c.hour * 60 + c.minute) * 60 + c.second) * 100 + c.hundredths;
}

TEST_F(ReadoutTest, AnExposureStartedWhileTheControllerIsBusyHappensWhenItIsDone) {
  struct Case {
    const char* before;        // what keeps the controller busy
    platform::MicroTime busy;  // for at least this long after the exposure is started
  } cases[] = {
      {"fccd 12", 0},             // clears that outlast expose's wait for the controller
      {"expose 1", 1 * kSecond},  // an exposure: its light is cleared away by the next one
      {"expose 5", 5 * kSecond},
      {"expose 1 expose 1", 2 * kSecond},  // the third waits for the second to be taken up
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.before);
    start_cameras();
    use_quiet_ccd(0, uniform);
    run_line("type 1 scale 1000 gain 1 sb 1 pb 1");
    run_line(c.before);
    const platform::MicroTime start = now();
    run_line("expose 3 rd");
    EXPECT_EQ(take_output(), "");
    // The pixels hold 3 s of light, and the header says so.
    const std::vector<uint16_t> w = image(uint32_t(current.misc->image_size));
    ASSERT_FALSE(w.empty());
    EXPECT_EQ(*std::min_element(w.begin(), w.end()), 700);
    EXPECT_EQ(*std::max_element(w.begin(), w.end()), 700);
    const MISC header = header_misc(current.header);
    EXPECT_EQ(header_exp(current.header).exposure, 3);
    // It started when the controller took it up: after what kept it busy (the clears and
    // shutter delays of an earlier exposure come on top of its time).
    const int64_t started = hundredths(header.exp_time);
    EXPECT_GE(started, hundredths(start + c.busy));
    EXPECT_LT(started, hundredths(start + c.busy + kSecond));
  }
}

TEST_F(ReadoutTest, DarkCurrentGrowsWithExposureTimeAndTemperatureButNotInABias) {
  struct Dark {
    const char* exposure;
    double temperature_c;
    double above_bias;  // ADU of a 2x2 bin: 4 pixels of 80 e-/s at -30 C, 8 e-/ADU
  };
  for (Dark d :
       {Dark{"expose 10", -30, 400}, Dark{"expose 20", -30, 800}, Dark{"expose 10", -24, 800}}) {
    SCOPED_TRACE(testing::Message() << d.exposure << " at " << d.temperature_c);
    start_cameras("com.0.present = 0\n");  // no auxiliary board to report the cooler's progress
    use_quiet_ccd(0, dark_only);
    board(0).ccd().electronics().dark_factor = 80 / sim::dark_current(-30);
    hardware().heads[0].ccd_temperature_c = d.temperature_c;
    run_line("scale 1000 type 3 expose 10 rd");
    const std::vector<uint16_t> bias = image(65536);
    run_line(std::string("type 5 ") + d.exposure + " rd");
    const std::vector<uint16_t> dark = image(65536);
    for (uint32_t i : {0u, 300u, 40000u, 65535u}) {
      EXPECT_NEAR(dark[i] - bias[i], d.above_bias, 1.5) << "word " << i;
      // What a bias holds is the dark current of the readout itself: well under a second.
      EXPECT_LT(bias[i], 400 + d.above_bias / 10) << "word " << i;
    }
  }
}

TEST_F(ReadoutTest, NoDataWithinTheBoundKeepsThePreviousImageAndHeader) {
  run_line("type 3 expose 0 rd");
  ASSERT_EQ(current.misc->image_size, 65536);
  const std::vector<uint16_t> before = image(65536);
  const std::vector<uint8_t> snapshot = header();
  run_line("roi 0 0 0 0 expose 0");  // a region of no pixels: the readout sends no word
  const platform::MicroTime start = now();
  run_line("rd");
  EXPECT_EQ(take_output(), "Timeout while waiting for data from controller 220.\n");
  EXPECT_GE(now() - start, kFirstWordBound);
  EXPECT_EQ(current.misc->image_size, 65536);
  EXPECT_EQ(header(), snapshot);
  EXPECT_EQ(image(65536), before);
}

TEST_F(ReadoutTest, AFifoOverflowMarksNoImageInTheRecordOrTheSnapshot) {
  start_cameras("ems.map_us = 5000\n");  // a slow EMS driver: 5 ms per page map
  run_line("rr 0 sb 1 pb 1 type 3 expose 0 rd");
  take_output();
  ASSERT_EQ(current.misc->image_size, 262144);  // at 40 KHz 5 ms is 200 words
  run_line("rr 3 expose 0 rd");
  EXPECT_EQ(take_output(),
            "Configuration:  TH 7895B CCD\n500KHz Analog Card.\n"
            "FIFO overflow detected for controller 220.\n");
  EXPECT_EQ(current.misc->image_size, 0);
  EXPECT_EQ(header_misc(current.header).image_size, 0);
  EXPECT_EQ(header_sys(current.header).speed(), 3u);
}

TEST_F(ReadoutTest, AControllerThatNeverFinishesIsGivenTheExposureStartedAndAMargin) {
  struct Case {
    const char* exposure;  // the records may say otherwise by the time rd waits
    platform::MicroTime started;
  } cases[] = {{"scale 1000 type 1 expose 5", 5 * kSecond},
               {"scale 60000 type 1 expose 3 scale 1", 3 * 60 * kSecond}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.exposure);
    start_cameras("at200.0.dsp = wild\n");  // busy for good once it runs a script
    run_line("sb 1 pb 1 tp 64");
    current.header[0] = 0xA5;
    const std::vector<uint8_t> snapshot = header();
    run_line(c.exposure);
    const platform::MicroTime start = now();
    run_line("rd");
    EXPECT_EQ(take_output(), "Controller 220 never finished the exposure; no image read.\n");
    EXPECT_GE(now() - start, c.started + kExposureWaitMargin);
    EXPECT_LT(now() - start, c.started + kSecond + kExposureWaitMargin);
    EXPECT_EQ(current.misc->image_size, 524288);
    EXPECT_EQ(header(), snapshot);
  }
}

TEST_F(ReadoutTest, AnExposureBehindACommandTheControllerNeverTakesUpIsNotStarted) {
  start_cameras("at200.0.dsp = wild\n");  // busy for good once it runs a script
  run_line("scale 1000 type 1 expose 1 expose 1");
  take_output();  // the second's words found no taker
  const CAM_EXP before = *current.exp;
  const platform::MicroTime start = now();
  run_line("expose 4");
  EXPECT_EQ(take_output(),
            "Controller 220 never took up its last command; exposure not started.\n");
  EXPECT_GE(now() - start, kExposureWaitMargin);
  EXPECT_LT(now() - start, 2 * kSecond + kExposureWaitMargin);
  EXPECT_EQ(current.exp->exposure, before.exposure);
}

TEST_F(ReadoutTest, RdReadsTheExposureThatWasStartedWhateverTheRecordsSayNow) {
  run_line("type 1 scale 60000 expose 2 scale 1000");
  const platform::MicroTime start = now();
  run_line("rd");
  EXPECT_EQ(take_output(), "");
  EXPECT_GE(now() - start, 2 * 60 * kSecond);
  EXPECT_EQ(current.misc->image_size, 65536);
  EXPECT_EQ(header_misc(current.header).exp_type, 1);
}

TEST_F(ReadoutTest, ABreakEndsTheWaitWithoutReadingAndTheNextRdGoesOn) {
  run_line("type 3 expose 0 rd");
  const std::vector<uint8_t> snapshot = header();
  run_line("type 1 scale 1000 expose 5");
  interp::run_state = interp::kBreak;  // Ctrl-C while rd waits
  cmd_rd(interp::kNoArguments);
  interp::run_state = interp::kRunning;
  EXPECT_EQ(take_output(), "Wait for controller 220 broken off; no image read.\n");
  EXPECT_EQ(header(), snapshot);
  EXPECT_TRUE(dsp_busy());
  run_line("rd");
  EXPECT_EQ(take_output(), "");
  EXPECT_EQ(header_misc(current.header).exp_type, 1);
}

TEST_F(ReadoutTest, QxbKeepsACopyOfTheDailyDataBlockWithEachReadout) {
  for (interp::Program program : {interp::Program::kQx, interp::Program::kQxb}) {
    interp::set_program(program);
    station::readout_data_record = station::DataRecord{};
    station::data_record.auroral_seq[3] = 17;
    std::strcpy(station::data_record.last_file[0], "A1502030.000");
    run_line("type 3 expose 0 rd");
    const bool copied = std::memcmp(&station::readout_data_record, &station::data_record,
                                    sizeof(station::DataRecord)) == 0;
    EXPECT_EQ(copied, program == interp::Program::kQxb);
  }
  interp::set_program(interp::Program::kQx);
}

}  // namespace
}  // namespace camera
