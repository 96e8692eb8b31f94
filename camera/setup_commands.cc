// The set-up commands of the current camera: FIFO reset, CCD clearing, gain, binning,
// preamplifier value, MPP mode, region of interest, readout speed (a new DSP program),
// shutter, which cameras are enabled, and compression of its image files.
#include <iterator>

#include "camera/at200.h"
#include "camera/camera_commands.h"
#include "camera/cameras.h"
#include "camera/command_args.h"
#include "camera/dsp_programs.h"
#include "camera/operation_script.h"
#include "interp/report.h"

namespace camera {

namespace {

constexpr int16_t kImagingSize = 512;  // lines and pixels of the CCD's imaging area

// The analog card of each speed code, as rr names it.
constexpr const char* kRateName[] = {"40", "50", "200", "500"};
// cmd_rr checks its code against kSpeedCodes and then indexes this table, so each code needs a
// name.
static_assert(std::size(kRateName) == kSpeedCodes);

bool is_binning(int16_t n) { return n == 1 || n == 2 || n == 4 || n == 8; }

// An origin that fits its extent: 0 <= origin <= extent and origin <= 512 - extent, all in
// 16-bit arithmetic.
bool origin_fits(int16_t origin, int16_t extent) {
  // For an extent of 300 the origin may be 0 to 212, for 100 it may be 0 to 100, and for 0 only 0.
  // A negative extent, or one above 512, leaves no origin that passes, so this checks the extent
  // too.
  return origin >= 0 && origin <= extent && origin <= static_cast<int16_t>(kImagingSize - extent);
}

// Shared by pb and sb, which differ only in the field they pass. A missing or refused number
// leaves the record as it was.
Position set_binning(Position p, int16_t CAM_EXP::*field) {
  int16_t n;
  if (!take_number(p, &n, "ERROR: 'pixels' value expected.\n")) return p;
  if (!is_binning(n)) {
    interp::report_msg(interp::kError, "ERROR: pixels must be 1 2 4 or 8.\n");
    return p;
  }
  current.exp->*field = n;
  return p;
}

}  // namespace

Position cmd_cfifo(Position p) {
  fifo_reset();
  return p;
}

Position cmd_fccd(Position p) {
  int16_t n;
  if (!take_number(p, &n, "ERROR: 'n' value expected.\n")) return p;
  current.exp->clr_cnt = n;
  // The script has to be in the DSP before the run command. Nothing waits for the clears to end,
  // so the next command may find the controller still busy.
  load_script(clear_script(n));
  wait_dsp_idle();
  dsp_host_command(kHostRunScript);
  return p;
}

Position cmd_gain(Position p) {
  int16_t g;
  if (!take_number(p, &g, "ERROR: 'gain' value expected.\n")) return p;
  if (g != 1 && g != 4) {
    interp::report_msg(interp::kError, "ERROR: gain can be 1 or 4\n");
    return p;
  }
  // The record holds a code, not the factor: 0 for gain 1, 1 for gain 4.
  current.exp->gain = g == 4 ? 1 : 0;
  return p;
}

Position cmd_pb(Position p) { return set_binning(p, &CAM_EXP::pbin); }

Position cmd_sb(Position p) { return set_binning(p, &CAM_EXP::sbin); }

// Any number that take_number accepts is stored; there is no range check, and nothing is sent to
// the DSP here.
Position cmd_pre(Position p) {
  int16_t v;
  if (take_number(p, &v, "ERROR: 'pre' value expected.\n")) current.misc->preamp = v;
  return p;
}

Position cmd_rm(Position p) {
  int16_t m;
  if (!take_number(p, &m, "ERROR: 'mpp' value expected.\n")) return p;
  if (m != 0 && m != 1) {
    interp::report_msg(interp::kError, "ERROR: 'mpp' value should be 0 or 1.\n");
    return p;
  }
  current.exp->mpp_mode = m;
  // Unlike gain and binning, the mode goes to the DSP at once as well as into the record. The
  // choice of mode must precede the command that applies it.
  dsp_host_command(m == 1 ? kHostMppOn : kHostMppOff);
  dsp_host_command(kHostMppApply);
  return p;
}

Position cmd_roi(Position p) {
  int16_t x, y, cols, rows;
  // The || stops at the first missing number, so only that one is reported. All four are read and
  // checked before the record changes, so a refused line keeps the previous region whole.
  if (!take_number(p, &x, "ERROR: 'x' value expected.\n") ||
      !take_number(p, &y, "ERROR: 'y' value expected.\n") ||
      !take_number(p, &cols, "ERROR: 'cols' value expected.\n") ||
      !take_number(p, &rows, "ERROR: 'rows' value expected.\n"))
    return p;
  if (!origin_fits(x, cols)) {
    interp::report_msg(interp::kError, "ERROR: Value of 'x' and 'rows' invalid.\n");
    return p;
  }
  if (!origin_fits(y, rows)) {
    interp::report_msg(interp::kError, "ERROR: Value of 'y' and 'cols' invalid.\n");
    return p;
  }
  CAM_EXP& exp = *current.exp;
  // corg and cols count lines, rorg and rows pixels within a line. The readout first discards 512
  // - corg - cols lines, so a larger corg selects lines nearer the start of the readout.
  exp.corg = x;
  exp.rorg = y;
  exp.cols = cols;
  exp.rows = rows;
  return p;
}

Position cmd_rr(Position p) {
  int16_t code;
  // A missing number and one out of range get the same help text, and neither changes the speed.
  if (!next_number(p, &code) || code < 0 || code >= kSpeedCodes) {
    interp::report_msg(interp::kNormal,
                       " This operation expects an argument between 0 and 3, where;\n"
                       " 0 refers to a 40KHz rate,\n 1 refers to a 50KHz rate,\n"
                       " 2 refers to a 200KHz rate,\n 3 refers to a 500KHz rate,\n");
    return p;
  }
  current.sys->set_speed(static_cast<unsigned>(code));
  // The precision stops the print after 16 characters, even if the name has no terminating null
  // within them.
  interp::report_msg(interp::kNormal, "Configuration:  %.16s CCD\n%sKHz Analog Card.\n",
                     current.sys->ccd.ccd_name, kRateName[code]);
  DspProgram program = dsp_program(code);
  if (dsp_load_program(program.bytes, program.size) == 0) {
    interp::report_msg(interp::kError, "Error loading program into controller %X.\n", at200_base);
    interp::report_msg(interp::kError, "(speed code setting correct?).\n");
    return p;
  }
  // The new program must be up and idle before the rate is written; on a failure here or in the
  // load, the rate is left alone.
  if (!wait_dsp_idle()) {
    interp::report_msg(interp::kError,
                       "AT200 at %X is unresponsive or missing.  Unable to proceed.\n", at200_base);
    return p;
  }
  write_rate(kRateValue[code]);
  return p;
}

Position cmd_sh(Position p) {
  int16_t v;
  if (!take_number(p, &v, "ERROR: 'open' value expected.\n")) return p;
  if (v != 0 && v != 1) {
    interp::report_msg(interp::kError, "ERROR: open value should be 0 (close) or 1 (open).\n");
    return p;
  }
  const bool open = v == 1;
  dsp_host_command(open ? kHostOpenDelay : kHostCloseDelay);
  // This word is the argument of the delay command just sent, so nothing else may go to the DSP
  // between them. The delay comes before the script that moves the shutter.
  dsp_write_word(open ? current.sys->open_delay() : current.sys->close_delay());
  load_script(shutter_script(open));
  wait_dsp_quiet();
  dsp_host_command(kHostRunScript);
  return p;
}

Position cmd_opmode(Position p) {
  int16_t m;
  if (!next_number(p, &m)) {
    interp::report_msg(interp::kError, "ERROR: 'Camera opmode' value expected.\n");
    interp::report_msg(interp::kError, "value = 0, 1, or 2 to enable cam0, cam1, or both\n");
    return p;
  }
  if (m < 0 || m > 2) {
    interp::report_msg(interp::kError, "ERROR: Camera opmode value should be 0, 1, or 2.\n");
    return p;
  }
  // Both slots get the same value, so either record tells which cameras are enabled: 0, 1 and 2
  // are stored as 1, 2 and 3.
  for (CameraSlot& slot : camera_slots) slot.misc.cam_enable = static_cast<int16_t>(m + 1);
  // Enabling a single camera also makes it the current one; with both enabled the current camera
  // stays as it is.
  if (m != 2) select_camera(m);
  return p;
}

Position cmd_compress(Position p) {
  int16_t c;
  if (!take_number(p, &c, "ERROR: 'compress' value expected.\n")) return p;
  if (c != 0 && c != 1) {
    interp::report_msg(interp::kError, "ERROR: 'compress' value should be 0 or 1.\n");
    return p;
  }
  MISC& misc = *current.misc;
  // The texts and the slot's flag are set together so that they agree. rd copies this record into
  // the image header, so the texts go with the next readout.
  set_text_field(misc.comp_name, c == 1 ? "LZW" : "   ");
  set_text_field(misc.comp_text, c == 1 ? "0.0" : "1.0");
  camera_slots[current.number].compress_flag = c;
  return p;
}

}  // namespace camera
