// Camera slots, selection and record defaults.
#include "camera/cameras.h"

#include <cstring>
#include <initializer_list>

#include "afb/serial.h"
#include "camera/ccd_table.h"
#include "interp/report.h"

namespace camera {

// Holds both camera slots and the globals through which other code reaches the current one.
// point_at switches the record pointers and the base port together, and select_camera adds the
// enable check, the compression flag and the serial link. set_record_defaults writes through those
// pointers, so a camera must be current before it runs.
CameraSlot camera_slots[kCameraCount];
CurrentCamera current;
uint16_t at200_base;
int16_t cur_compress;

namespace {

// Checks nothing: n must be 0 or 1.
void point_at(int n) {
  CameraSlot& s = camera_slots[n];
  current = CurrentCamera{static_cast<int16_t>(n), &s.sys, &s.exp, &s.misc, s.header};
  at200_base = kAt200Base[n];
}

}  // namespace

// Camera 1 needs bit 1 in its own slot, so a cam_enable of 1 there leaves it disabled.
bool camera_enabled(int n) { return (camera_slots[n].misc.cam_enable >> n) & 1; }

void select_camera(int n) {
  if (!camera_enabled(n)) {
    interp::report_msg(interp::kError, "ERROR: Camera %d not enabled.\n", n);
    return;
  }
  point_at(n);
  cur_compress = camera_slots[n].compress_flag;
  afb::serial_activate(n);
}

void set_record_defaults() {
  CAM_SYS& sys = *current.sys;
  sys.ccd = ccd_table[kInstalledCcd];
  sys.set_at200_id(current.number == 0 ? 2 : 3);
  sys.set_frame(0);
  sys.set_open_delay(5);
  sys.set_close_delay(5);
  sys.set_preamp_delay(7);
  sys.set_speed(2);
  sys.set_data_bits(14);

  CAM_EXP& exp = *current.exp;
  exp.exposure = 200;
  exp.gain = 0;
  exp.mpp_mode = 1;
  exp.corg = 0;
  exp.rorg = 0;
  exp.cols = 512;
  exp.rows = 512;
  exp.pbin = 2;
  exp.sbin = 2;
  exp.clr_cnt = 5;
  exp.row_shift = 0;

  // ems_handle is left alone, because camera_startup allocates the buffer before it calls this.
  MISC& misc = *current.misc;
  misc.cam_no = static_cast<uint8_t>(current.number);
  misc.filter_wheel = 0;
  misc.preamp = 0;
  misc.exp_scale = 1;
  for (TempStats* t : {&misc.tei, &misc.tee, &misc.td, &misc.t_spare, &misc.tcf, &misc.tfw})
    *t = {};
  misc.file_seq = 0;
  misc.exp_type = 65;
  misc.pixel_bits = 16;
  set_text_field(misc.comp_name, "   ");
  set_text_field(misc.comp_text, "1.0");
  set_text_field(misc.version_text, "5.0");
  for (char* text : {misc.lens, misc.filter_name, misc.location, misc.azimuth, misc.operator_})
    text[0] = '\0';
}

void reset_camera_slots() {
  std::memset(camera_slots, 0, sizeof camera_slots);
  cur_compress = 0;
  // The cleared cam_enable would make select_camera refuse camera 0, so the slot is set directly.
  point_at(0);
}

}  // namespace camera
