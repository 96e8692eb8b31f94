// The AT200 register layer against the board model: program loads and their refusals,
// host commands and word writes to a DSP that does not listen, and readouts that travel
// from the CCD through the FIFO into the camera's EMS pages.
#include "camera/at200.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "camera/cameras.h"
#include "camera/dsp_programs.h"
#include "camera/operation_script.h"
#include "platform/machine.h"
#include "platform/pc.h"
#include "tests/camera_fixture.h"

namespace camera {
namespace {

using sim::DspFirmware;

// Runs the register layer against a simulated board and checks both what the calls return and what
// the simulator ends up holding. At200Test covers program loads, host commands and word writes,
// and reads the DSP model's state directly. At200ReadoutTest builds on it with a CCD whose pixel
// values follow a formula and with EMS pages filled with a marker, so every transferred word can
// be predicted and every stray write seen. A readout needs its steps in order: program load,
// exposure, readout script, FIFO reset, run command, then the transfer.
class At200Test : public qx_test::CameraTest {
 protected:
  // Returns a copy, so a test can flip a bit or change the length without touching the bytes that
  // dsp_program hands out.
  std::vector<uint8_t> program_bytes(int speed) {
    DspProgram p = dsp_program(speed);
    return std::vector<uint8_t>(p.bytes, p.bytes + p.size);
  }
};

TEST_F(At200Test, EachProgramImageBootsTheDspAtItsSpeed) {
  // All are whole 3-byte words within the 512-word limit: 1509 bytes, the longest, is 503 words.
  const size_t sizes[] = {1506, 1491, 1458, 1509};
  // Microseconds per pixel, the inverse of the speed: 40 KHz gives 25, 500 KHz gives 2.
  const platform::MicroTime periods[] = {25, 20, 5, 2};
  for (int speed = 0; speed < kSpeedCodes; ++speed) {
    SCOPED_TRACE(speed);
    std::vector<uint8_t> image = program_bytes(speed);
    ASSERT_EQ(image.size(), sizes[speed]);
    EXPECT_EQ(dsp_load_program(image.data(), image.size()), image.size());
    EXPECT_TRUE(wait_dsp_idle());
    EXPECT_EQ(board(0).dsp().speed_code(), speed);
    EXPECT_EQ(board(0).dsp().settings().pixel_period, periods[speed]);
  }
  EXPECT_EQ(take_output(), "");
}

TEST_F(At200Test, AnImageThatIsNotAWholeProgramLeavesTheDspBusy) {
  // Both images keep an acceptable length (the truncated one is 1455 bytes, 485 words). The loader
  // judges only the length and returns it, so the damage shows only when the DSP fails to go idle.
  std::vector<uint8_t> corrupted = program_bytes(2);
  corrupted[700] ^= 0x10;
  std::vector<uint8_t> truncated = program_bytes(2);
  truncated.resize(truncated.size() - 3);
  for (const std::vector<uint8_t>* image : {&corrupted, &truncated}) {
    EXPECT_EQ(dsp_load_program(image->data(), image->size()), image->size());
    EXPECT_FALSE(wait_dsp_idle());
    EXPECT_EQ(board(0).dsp().state(), DspFirmware::State::kStuck);
  }
}

TEST_F(At200Test, RefusedImagesDoNotResetTheDsp) {
  // Gives the DSP a stored script, so that a reset or reload would show as a change in it.
  load_script(clear_script(1));
  ASSERT_TRUE(wait_dsp_idle());
  const std::vector<uint32_t> stored = board(0).dsp().script();
  std::vector<uint8_t> image = program_bytes(0);
  image.resize(1539);  // 513 words
  // 1459 is one byte more than 486 words; 1539 is whole words but one over the limit. The bytes
  // are those of speed 0, so a speed code still at 2 shows that none of them took effect.
  for (size_t length : {size_t{1459}, size_t{1539}}) {
    SCOPED_TRACE(length);
    EXPECT_EQ(dsp_load_program(image.data(), length), 0u);
    EXPECT_EQ(board(0).dsp().state(), DspFirmware::State::kRunning);
    EXPECT_EQ(board(0).dsp().speed_code(), 2);
    EXPECT_EQ(board(0).dsp().script(), stored);
  }
}

TEST_F(At200Test, AHostCommandIsDroppedWhileTheLastOneIsPending) {
  clear_control_bits(kControlDspRun);  // a DSP in reset takes no commands
  EXPECT_EQ(dsp_host_command(kHostParamA), 0);
  EXPECT_EQ(dsp_host_command(kHostParamB), -1);
  // The command vector still holds the first command, 0x80 | 26 = 0x9A; command 27 left no trace.
  EXPECT_EQ(platform::in8(0x220 + kCvr), 0x80 | kHostParamA);
}

TEST_F(At200Test, WritesThatTheDspNeverTakesGiveUpWithAMessage) {
  clear_control_bits(kControlDspRun);
  EXPECT_TRUE(dsp_write_word(5));  // into the empty transmit register
  platform::MicroTime before = platform::machine().clock.now();
  // The first word still fills the transmit register because the DSP is in reset, so this call
  // polls for the full bound before it gives up.
  EXPECT_FALSE(dsp_write_word(5));
  EXPECT_GE(platform::machine().clock.now() - before, kDspPollBound);
  EXPECT_EQ(take_output(), "(dsp_write_word) AT200 at 220 is not taking data from the host.\n");
  // A single message is expected, so the load must stop at the first refused word instead of
  // waiting out the bound for each one.
  load_script(exposure_script(10));  // gives up at its first word
  EXPECT_EQ(take_output(), "(dsp_write_op) AT200 at 220 is not taking data from the host.\n");
}

// A readout region and binning, and where the transfer must leave physical page 3.
struct Readout {
  const char* name;
  int speed;
  int16_t corg, rorg, cols, rows, binning;
  uint32_t words;
  // The page after the last full one, as the final part is mapped even when empty: 65536 words
  // fill pages 0-7 and leave page 8 mapped.
  uint16_t last_mapped;
};

class At200ReadoutTest : public At200Test {
 protected:
  // No pixel can equal this: the largest expected value, with 4x4 binning, is 400 + 16 * 899 =
  // 14784, and the marker is 42405.
  static constexpr uint16_t kMarker = 0xA5A5;
  // 8 e-/s per unit: after 1 s each pixel adds (line + 2 column) % 900 ADU.
  static float rate_of(int line, int column) { return 8.0f * float((line + 2 * column) % 900); }

  void SetUp() override {
    At200Test::SetUp();
    prepare_camera_0();
  }

  // A quiet CCD and every EMS page of the camera marked.
  void prepare_camera_0() {
    use_quiet_ccd(0, rate_of);
    handle_ = current.misc->ems_handle;
    for (uint16_t page = 0; page < 32; ++page) {
      uint16_t* words = reinterpret_cast<uint16_t*>(ems().page_data(handle_, page));
      std::fill(words, words + 8192, kMarker);
    }
  }

  // Exposes camera 0 for 1 s with no shutter delays, then starts its readout script as
  // rd does and waits for the first word.
  void expose_and_start_readout(const Readout& r) {
    DspProgram program = dsp_program(r.speed);
    ASSERT_EQ(dsp_load_program(program.bytes, program.size), program.size);
    ASSERT_TRUE(wait_dsp_idle());
    // Sent after the program load, because the delays are settings of the program now running.
    for (int command : {kHostOpenDelay, kHostCloseDelay}) {
      dsp_host_command(command);
      dsp_write_word(0);
    }
    *current.exp =
        CAM_EXP{{0, 0}, 1000, 0, 1, r.corg, r.rorg, r.cols, r.rows, r.binning, r.binning, 5, 0};
    current.misc->exp_type = 1;
    load_script(exposure_script(1000));
    ASSERT_TRUE(wait_dsp_idle());
    dsp_host_command(kHostRunScript);
    wait_until_dsp_idle();
    load_script(readout_script());
    wait_dsp_quiet();
    // Has to come before the run command: leftover words would shift the whole image, and a later
    // reset would discard its first pixels.
    fifo_reset();
    dsp_host_command(kHostRunScript);
    platform::Machine& m = platform::machine();
    // The same span as kDataGapBound, so a readout that yields nothing fails the assertion below.
    const platform::MicroTime end = m.clock.now() + 1'048'575;
    while (!(fifo_status() & kFifoNotEmpty) && m.clock.now() < end) {
    }
    ASSERT_TRUE(fifo_status() & kFifoNotEmpty);
  }

  uint16_t word_in_ems(uint32_t i) {
    // An EMS page holds 8192 words: word 10000 is word 1808 of page 1.
    return reinterpret_cast<uint16_t*>(ems().page_data(handle_, uint16_t(i / 8192)))[i % 8192];
  }

  int16_t handle_ = 0;
};

TEST_F(At200ReadoutTest, ReadoutsLandInTheCameraPagesInReadoutOrder) {
  const Readout readouts[] = {
      {"2x2 full frame", 2, 0, 0, 512, 512, 2, 65536, 8},
      {"4x4 full frame", 2, 0, 0, 512, 512, 4, 16384, 2},
      {"1x1 region with a tail", 2, 10, 30, 100, 100, 1, 10000, 1},
      // 32 whole pages: the final part asks for page 32, which the handle lacks.
      {"1x1 full frame at 500 KHz", 3, 0, 0, 512, 512, 1, 262144, 31},
  };
  for (const Readout& r : readouts) {
    SCOPED_TRACE(r.name);
    // Every readout starts from restarted cameras, so the handle has to be fetched and the pages
    // marked again.
    start_cameras();
    prepare_camera_0();
    expose_and_start_readout(r);
    fifo_to_ems(handle_);
    // This flag stays clear once the FIFO has filled, so finding it set proves that the transfer
    // kept pace throughout.
    EXPECT_TRUE(fifo_status() & kFifoNotFull);
    EXPECT_FALSE(fifo_status() & kFifoNotEmpty);
    EXPECT_FALSE(dsp_busy());

    const int first_line = 512 - r.corg - r.cols;
    const int per_line = r.rows / r.binning;
    uint32_t wrong = 0;
    for (uint32_t i = 0; i < r.words; ++i) {
      const int line = first_line + int(i) / per_line * r.binning;
      const int column = r.rorg + int(i) % per_line * r.binning;
      // A constant 400 plus the sum of the binned pixels: the first 2x2 word is 400 + 0 + 2 + 1 +
      // 3 = 406.
      int expected = 400;
      for (int dl = 0; dl < r.binning; ++dl)
        for (int dc = 0; dc < r.binning; ++dc) expected += (line + dl + 2 * (column + dc)) % 900;
      // Counts every mismatch but prints only the first three.
      if (word_in_ems(i) != expected && wrong++ < 3)
        ADD_FAILURE() << "word " << i << " is " << word_in_ems(i) << ", not " << expected;
    }
    EXPECT_EQ(wrong, 0u);
    // Covers the rest of the 32 pages; for the 1x1 full frame nothing is left to check.
    for (uint32_t i = r.words; i < 32 * 8192; ++i) {
      if (word_in_ems(i) != kMarker) {
        ADD_FAILURE() << "word " << i << " past the image was written";
        break;
      }
    }
    auto mapped = ems().mapping(3);
    ASSERT_TRUE(mapped);
    EXPECT_EQ(mapped->handle, handle_);
    EXPECT_EQ(mapped->logical, r.last_mapped);
  }
}

TEST_F(At200ReadoutTest, AFifoThatFilledStopsTheTransferAtOnce) {
  expose_and_start_readout({"2x2", 2, 0, 0, 512, 512, 2, 65536, 0});
  platform::machine().clock.advance(100'000);  // 20000 conversions while nobody reads
  EXPECT_FALSE(fifo_status() & kFifoNotFull);
  fifo_to_ems(handle_);
  // The marker and the unmapped page 3 show that the transfer returned before moving a single
  // word.
  EXPECT_EQ(word_in_ems(0), kMarker);
  EXPECT_FALSE(ems().mapping(3));
  fifo_reset();
  EXPECT_TRUE(fifo_status() & kFifoNotFull);
}

}  // namespace
}  // namespace camera
