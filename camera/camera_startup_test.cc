// The camera start-up sequence: what each camera holds afterwards, and what it clears.
#include "camera/camera_startup.h"

#include <gtest/gtest.h>

#include <cstring>

#include "afb/afb_tables.h"
#include "camera/at200.h"
#include "camera/cameras.h"
#include "station/sample_history.h"
#include "tests/camera_fixture.h"

namespace camera {
namespace {

// Checks the state that the fixture's start-up leaves in both cameras, then runs the start-up
// again over altered tables. The first test looks at the slots and at the simulated boards, the
// second at data shared by the auxiliary-board and station code.
class CameraStartupTest : public qx_test::CameraTest {};

TEST_F(CameraStartupTest, EachCameraHasItsBufferDefaultsAndTheStartUpProgram) {
  EXPECT_EQ(current.number, 0);
  EXPECT_EQ(at200_base, 0x220);
  // With a shared buffer, one camera's readout would overwrite the other's image.
  EXPECT_NE(camera_slots[0].misc.ems_handle, camera_slots[1].misc.ems_handle);
  for (int n : {0, 1}) {
    SCOPED_TRACE(n);
    const CameraSlot& slot = camera_slots[n];
    // 32 pages of 16 KB hold one unbinned 512x512 frame of 16-bit words.
    EXPECT_EQ(ems().pages_of(uint16_t(slot.misc.ems_handle)), 32);
    EXPECT_EQ(slot.misc.image_size, 0);
    EXPECT_EQ(slot.misc.cam_no, n);
    EXPECT_EQ(slot.sys.at200_id(), n == 0 ? 2u : 3u);
    EXPECT_EQ(board(n).dsp().state(), sim::DspFirmware::State::kRunning);
    EXPECT_EQ(board(n).dsp().speed_code(), 2);
    EXPECT_EQ(board(n).rate(), 0);  // written by the first exposure, not at start-up
  }
  EXPECT_EQ(take_output(), "");
}

TEST_F(CameraStartupTest, StartUpClearsTheAuxiliaryBoardTablesAndSampleHistories) {
  // Non-zero values are planted first, since tables that were already zero would pass without
  // being cleared.
  afb::afb_table[1].id = 7;
  std::strcpy(afb::filter_names[9], "OI");
  station::sample_history[1][277].tfw = 12;
  start_cameras();
  EXPECT_EQ(afb::afb_table[1].id, 0);
  EXPECT_EQ(afb::filter_names[9][0], '\0');
  EXPECT_EQ(station::sample_history[1][277].tfw, 0);
}

}  // namespace
}  // namespace camera
