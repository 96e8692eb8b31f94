// The three records that describe one camera, exactly as they are copied into image
// file headers and the temperature log: CAM_SYS (controller and CCD set-up, 34 bytes),
// CAM_EXP (exposure and readout geometry, 28 bytes) and MISC (housekeeping, exposure
// bookkeeping and site texts, 228 bytes). All fields are little-endian.
//
//   CAM_SYS:  0 ccd_cols  2 ccd_rows  4 ser_prescan  6 ser_overscan  8 dsp_param_a
//            10 dsp_param_b  12 dsp_param_c  14 ccd_name[16]  30 word A  32 word B
//            word A: bits 0-4 at200_id, 5 frame, 6-10 open_delay, 11-15 close_delay
//            word B: bits 0-6 preamp_delay, 7-9 speed, 10-14 data_bits, 15 reserved
//   CAM_EXP:  0 exp_reserved[2]  4 exposure(32)  8 gain  10 mpp_mode  12 corg  14 rorg
//            16 cols  18 rows  20 sbin  22 pbin  24 clr_cnt  26 row_shift
//   MISC:     see the offsets asserted below.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "station/date_time.h"

namespace camera {

static_assert(std::endian::native == std::endian::little, "records are stored as in memory");

// One row of the CCD table, and bytes 0-29 of CAM_SYS.
struct CcdGeometry {
  int16_t ccd_cols;
  int16_t ccd_rows;
  int16_t ser_prescan;
  int16_t ser_overscan;
  int16_t dsp_param_a;
  int16_t dsp_param_b;
  int16_t dsp_param_c;
  char ccd_name[16];
};
static_assert(sizeof(CcdGeometry) == 30);
static_assert(offsetof(CcdGeometry, ser_prescan) == 4 && offsetof(CcdGeometry, dsp_param_a) == 8);
static_assert(offsetof(CcdGeometry, dsp_param_c) == 12 && offsetof(CcdGeometry, ccd_name) == 14);

struct CAM_SYS {
  CcdGeometry ccd;
  uint16_t word_a;
  uint16_t word_b;

  unsigned at200_id() const { return field(word_a, 0, 5); }
  unsigned frame() const { return field(word_a, 5, 1); }
  unsigned open_delay() const { return field(word_a, 6, 5); }
  unsigned close_delay() const { return field(word_a, 11, 5); }
  unsigned preamp_delay() const { return field(word_b, 0, 7); }
  unsigned speed() const { return field(word_b, 7, 3); }
  unsigned data_bits() const { return field(word_b, 10, 5); }
  void set_at200_id(unsigned v) { set_field(word_a, 0, 5, v); }
  void set_frame(unsigned v) { set_field(word_a, 5, 1, v); }
  void set_open_delay(unsigned v) { set_field(word_a, 6, 5, v); }
  void set_close_delay(unsigned v) { set_field(word_a, 11, 5, v); }
  void set_preamp_delay(unsigned v) { set_field(word_b, 0, 7, v); }
  void set_speed(unsigned v) { set_field(word_b, 7, 3, v); }
  void set_data_bits(unsigned v) { set_field(word_b, 10, 5, v); }

 private:
  static unsigned field(uint16_t word, int shift, int width) {
    return (word >> shift) & ((1u << width) - 1);
  }
  static void set_field(uint16_t& word, int shift, int width, unsigned v) {
    uint16_t mask = static_cast<uint16_t>(((1u << width) - 1) << shift);
    word = static_cast<uint16_t>((word & ~mask) | ((v << shift) & mask));
  }
};
static_assert(sizeof(CAM_SYS) == 34);
static_assert(offsetof(CAM_SYS, word_a) == 30 && offsetof(CAM_SYS, word_b) == 32);

struct CAM_EXP {
  int16_t exp_reserved[2];
  int32_t exposure;
  int16_t gain;
  int16_t mpp_mode;
  int16_t corg;
  int16_t rorg;
  int16_t cols;
  int16_t rows;
  int16_t sbin;
  int16_t pbin;
  int16_t clr_cnt;
  int16_t row_shift;
};
static_assert(sizeof(CAM_EXP) == 28);
static_assert(offsetof(CAM_EXP, exposure) == 4 && offsetof(CAM_EXP, gain) == 8);
static_assert(offsetof(CAM_EXP, mpp_mode) == 10 && offsetof(CAM_EXP, corg) == 12);
static_assert(offsetof(CAM_EXP, rorg) == 14 && offsetof(CAM_EXP, cols) == 16);
static_assert(offsetof(CAM_EXP, rows) == 18 && offsetof(CAM_EXP, sbin) == 20);
static_assert(offsetof(CAM_EXP, pbin) == 22 && offsetof(CAM_EXP, clr_cnt) == 24);
static_assert(offsetof(CAM_EXP, row_shift) == 26);

// Statistics of one temperature channel: latest, lowest, highest, running mean (tenths
// of the channel's unit) and the number of samples since the block was cleared.
struct TempStats {
  int16_t current;
  int16_t min;
  int16_t max;
  int16_t average;
  int16_t count;
};
static_assert(sizeof(TempStats) == 10);

struct MISC {
  uint8_t cam_no;
  uint8_t filter_wheel;
  uint8_t afb_id;
  uint8_t afb_port;
  TempStats tei;
  TempStats tee;
  TempStats td;
  TempStats t_spare;
  TempStats tcf;
  TempStats tfw;
  int16_t heater;
  int16_t fan;
  int16_t ACpower;
  int16_t plus5;
  int16_t plus15;
  int16_t minus15;
  int16_t preamp;
  uint16_t exp_scale;
  int16_t file_seq;
  int16_t ems_handle;
  int32_t image_size;
  int16_t pixel_bits;
  station::DateRecord exp_date;
  station::TimeRecord exp_time;
  uint8_t exp_type;
  uint8_t pad;
  int16_t pixel_max;
  int16_t pixel_min;
  int16_t cam_enable;
  char lens[6];
  char filter_name[6];
  char location[81];
  char azimuth[11];
  char operator_[4];  // `operator` (a reserved word in C++)
  char comp_name[4];
  char comp_text[4];
  char version_text[4];
};
static_assert(sizeof(MISC) == 228);
static_assert(offsetof(MISC, filter_wheel) == 1 && offsetof(MISC, afb_id) == 2);
static_assert(offsetof(MISC, afb_port) == 3 && offsetof(MISC, tei) == 4);
static_assert(offsetof(MISC, tee) == 14 && offsetof(MISC, td) == 24);
static_assert(offsetof(MISC, t_spare) == 34 && offsetof(MISC, tcf) == 44);
static_assert(offsetof(MISC, tfw) == 54 && offsetof(MISC, heater) == 64);
static_assert(offsetof(MISC, fan) == 66 && offsetof(MISC, ACpower) == 68);
static_assert(offsetof(MISC, plus5) == 70 && offsetof(MISC, plus15) == 72);
static_assert(offsetof(MISC, minus15) == 74 && offsetof(MISC, preamp) == 76);
static_assert(offsetof(MISC, exp_scale) == 78 && offsetof(MISC, file_seq) == 80);
static_assert(offsetof(MISC, ems_handle) == 82 && offsetof(MISC, image_size) == 84);
static_assert(offsetof(MISC, pixel_bits) == 88 && offsetof(MISC, exp_date) == 90);
static_assert(offsetof(MISC, exp_time) == 96 && offsetof(MISC, exp_type) == 100);
static_assert(offsetof(MISC, pad) == 101 && offsetof(MISC, pixel_max) == 102);
static_assert(offsetof(MISC, pixel_min) == 104 && offsetof(MISC, cam_enable) == 106);
static_assert(offsetof(MISC, lens) == 108 && offsetof(MISC, filter_name) == 114);
static_assert(offsetof(MISC, location) == 120 && offsetof(MISC, azimuth) == 201);
static_assert(offsetof(MISC, operator_) == 212 && offsetof(MISC, comp_name) == 216);
static_assert(offsetof(MISC, comp_text) == 220 && offsetof(MISC, version_text) == 224);

// Stores `text` in a fixed text field, cut to fit with its terminating zero, zero-padded.
template <size_t N>
void set_text_field(char (&field)[N], std::string_view text) {
  size_t n = text.size() < N - 1 ? text.size() : N - 1;
  std::memset(field, 0, N);
  std::memcpy(field, text.data(), n);
}

// The 512-byte header buffer: MISC at 0, CAM_SYS at 228, CAM_EXP at 262, then zeros.
constexpr size_t kHeaderSize = 512;
constexpr size_t kHeaderMiscOffset = 0;
constexpr size_t kHeaderSysOffset = 228;
constexpr size_t kHeaderExpOffset = 262;
static_assert(kHeaderSysOffset == sizeof(MISC) &&
              kHeaderExpOffset == kHeaderSysOffset + sizeof(CAM_SYS));
constexpr size_t kHeaderUsed = kHeaderExpOffset + sizeof(CAM_EXP);  // 290

// The records held in a header buffer (copied out: CAM_EXP is not aligned there).
MISC header_misc(const uint8_t* header);
CAM_SYS header_sys(const uint8_t* header);
CAM_EXP header_exp(const uint8_t* header);
void set_header_misc(uint8_t* header, const MISC& misc);
void set_header_sys(uint8_t* header, const CAM_SYS& sys);
void set_header_exp(uint8_t* header, const CAM_EXP& exp);

}  // namespace camera
