// Camera records: layouts, defaults, selection and the compression flag.
#include "camera/cameras.h"

#include <gtest/gtest.h>

#include <cstring>

#include "camera/ccd_table.h"
#include "tests/station_fixture.h"

namespace camera {
namespace {

// These tests check the two camera slots once defaults are in them: record values, packed bit
// fields, selection, the compression flag and the header copy of the records. SetUp resets the
// slots and then enables both cameras, since select_camera refuses one that is not enabled.
// set_record_defaults takes no camera number and fills the records of the selected camera, so a
// selection precedes each call. The loop goes 1 then 0, which leaves camera 0 selected when a test
// begins.
class CamerasTest : public qx_test::StationTest {
 protected:
  void SetUp() override {
    StationTest::SetUp();
    reset_camera_slots();
    camera_slots[0].misc.cam_enable = 3;
    camera_slots[1].misc.cam_enable = 3;
    for (int n : {1, 0}) {
      select_camera(n);
      set_record_defaults();
    }
  }
};

TEST_F(CamerasTest, DefaultsComeFromTheInstalledCcd) {
  for (int n : {0, 1}) {
    const CameraSlot& s = camera_slots[n];
    EXPECT_STREQ(s.sys.ccd.ccd_name, "TH 7895B");
    EXPECT_EQ(s.sys.ccd.ser_prescan, 20);
    EXPECT_EQ(s.sys.ccd.dsp_param_a, 54);
    EXPECT_EQ(s.sys.at200_id(), n == 0 ? 2u : 3u);
    EXPECT_EQ(s.sys.speed(), 2u);
    EXPECT_EQ(s.sys.open_delay(), 5u);
    EXPECT_EQ(s.sys.close_delay(), 5u);
    EXPECT_EQ(s.sys.preamp_delay(), 7u);
    EXPECT_EQ(s.sys.data_bits(), 14u);
    EXPECT_EQ(s.sys.frame(), 0u);
    EXPECT_EQ(s.exp.exposure, 200);
    EXPECT_EQ(s.exp.cols, 512);
    EXPECT_EQ(s.exp.sbin, 2);
    EXPECT_EQ(s.exp.pbin, 2);
    EXPECT_EQ(s.exp.clr_cnt, 5);
    EXPECT_EQ(s.exp.mpp_mode, 1);
    EXPECT_EQ(s.misc.cam_no, n);
    EXPECT_EQ(s.misc.exp_type, 'A');
    EXPECT_EQ(s.misc.exp_scale, 1);
    EXPECT_EQ(s.misc.pixel_bits, 16);
    EXPECT_STREQ(s.misc.comp_name, "   ");
    EXPECT_STREQ(s.misc.comp_text, "1.0");
    EXPECT_STREQ(s.misc.version_text, "5.0");
  }
  // The bit fields land in the words as laid out: id 2, delays 5 and 5; 7, speed 2, 14 bits.
  EXPECT_EQ(camera_slots[0].sys.word_a, 2 | (5 << 6) | (5 << 11));
  // 7 + 256 + 14336 makes 0x3907; bit 15, the reserved one, stays clear.
  EXPECT_EQ(camera_slots[0].sys.word_b, 7 | (2 << 7) | (14 << 10));
}

TEST_F(CamerasTest, BitFieldAccessorsKeepNeighbouringFields) {
  CAM_SYS sys{};
  sys.word_b = 0x8000;  // the reserved bit
  sys.set_speed(7);
  sys.set_data_bits(31);
  sys.set_preamp_delay(0x7F);
  // The fields meet without gaps: 0x7F in bits 0-6, 7 << 7 = 0x380, 31 << 10 = 0x7C00 and the
  // reserved 0x8000 add up to 0xFFFF.
  EXPECT_EQ(sys.word_b, 0xFFFF);
  sys.set_speed(0);
  EXPECT_EQ(sys.speed(), 0u);
  EXPECT_EQ(sys.data_bits(), 31u);
  EXPECT_EQ(sys.preamp_delay(), 0x7Fu);
  sys.set_open_delay(40);  // too wide for 5 bits: only the low bits are kept
  // 40 is 32 + 8, and the 32 falls outside the field.
  EXPECT_EQ(sys.open_delay(), 8u);
  EXPECT_EQ(sys.at200_id(), 0u);
}

TEST_F(CamerasTest, SelectingADisabledCameraChangesNothing) {
  camera_slots[0].misc.cam_enable = 1;
  // Camera 1 needs bit 1 of its own slot, and the value 1 sets bit 0 alone.
  camera_slots[1].misc.cam_enable = 1;
  select_camera(0);
  // Empties the captured output, so that the comparison below sees the refusal message by itself.
  take_output();
  select_camera(1);
  EXPECT_EQ(take_output(), "ERROR: Camera 1 not enabled.\n");
  EXPECT_EQ(current.number, 0);
  EXPECT_EQ(at200_base, 0x220);
  EXPECT_EQ(current.misc, &camera_slots[0].misc);
  // Only a camera's own slot counts: camera 1 is enabled by bit 1 of slot 1.
  camera_slots[1].misc.cam_enable = 2;
  select_camera(1);
  EXPECT_EQ(current.number, 1);
  EXPECT_EQ(at200_base, 0x230);
  EXPECT_EQ(current.header, camera_slots[1].header);
}

TEST_F(CamerasTest, CompressFlagReachesCurCompressAtTheNextSelection) {
  select_camera(0);
  camera_slots[0].compress_flag = 1;
  // Writing the flag into the slot is not enough: cur_compress is loaded from the slot when a
  // camera is selected, even if that camera was already the current one.
  EXPECT_EQ(cur_compress, 0);
  select_camera(1);
  EXPECT_EQ(cur_compress, 0);
  select_camera(0);
  EXPECT_EQ(cur_compress, 1);
}

TEST_F(CamerasTest, HeaderBufferHoldsTheRecordsAtTheirOffsets) {
  uint8_t header[kHeaderSize] = {};
  // A copy, so the values set here do not reach the slot's own record.
  CAM_EXP exp = camera_slots[0].exp;
  exp.exposure = 0x12345678;
  exp.exp_reserved[1] = 0x0BAD;
  set_header_exp(header, exp);
  set_header_misc(header, camera_slots[0].misc);
  // The 32-bit exposure starts 4 bytes into the record, low byte first: 0x78 at +4 and 0x12 at +7.
  EXPECT_EQ(header[kHeaderExpOffset + 4], 0x78);
  EXPECT_EQ(header[kHeaderExpOffset + 7], 0x12);
  EXPECT_EQ(header[kHeaderExpOffset + 2], 0xAD);  // reserved fields keep their stored values
  EXPECT_EQ(header[100], 'A');                    // exp_type
  EXPECT_EQ(header_exp(header).exposure, 0x12345678);
  EXPECT_EQ(header_misc(header).exp_type, 'A');
  EXPECT_EQ(ccd_table[0].dsp_param_c, 10);
  EXPECT_STREQ(ccd_table[11].ccd_name, "TI 1K");
}

}  // namespace
}  // namespace camera
