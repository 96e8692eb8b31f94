// The commands that describe and start an exposure of the current camera: its type, its
// time unit, and expose, which hands the exposure to the controller and returns at once.
#include <algorithm>
#include <iterator>

#include "camera/at200.h"
#include "camera/camera_commands.h"
#include "camera/cameras.h"
#include "camera/command_args.h"
#include "camera/controller_wait.h"
#include "camera/exposure_start.h"
#include "camera/operation_script.h"
#include "interp/report.h"

namespace camera {

namespace {

constexpr int16_t kFirstType = 1;                 // Auroral
constexpr int16_t kLastType = 6;                  // Flat-field
constexpr uint16_t kScales[] = {1, 1000, 60000};  // ms per unit: ms, seconds, minutes
constexpr uint8_t kControlBit3 = 0x08;
constexpr uint8_t kControlBit5 = 0x20;
static_assert((kControlBit3 | kControlBit5) == kControlExposeBits);

bool is_scale(uint16_t unit) {
  return std::find(std::begin(kScales), std::end(kScales), unit) != std::end(kScales);
}

// The controller holds one host command: while one still waits in it (the run command of
// an earlier exposure the controller has yet to start), every command and word of a new
// exposure would be lost, so the new one waits for it to be taken up. False, with a
// message, when that wait ends otherwise.
bool wait_for_earlier_exposure() {
  switch (wait_for_controller(host_command_pending)) {
    case ControllerWait::kDone:
      return true;
    case ControllerWait::kBrokenOff:
      interp::report_msg(interp::kError,
                         "Wait for controller %X broken off; exposure not started.\n", at200_base);
      return false;
    case ControllerWait::kTimedOut:
      interp::report_msg(interp::kError,
                         "Controller %X never took up its last command; exposure not "
                         "started.\n",
                         at200_base);
      return false;
  }
  return false;
}

}  // namespace

Position cmd_type(Position p) {
  int16_t t;
  if (!next_number(p, &t) || t < kFirstType || t > kLastType) {
    interp::report_msg(interp::kNormal,
                       "ERROR: 'type' value must be:\n   1 = Auroral\n   2 = Airglow\n"
                       "   3 = Bias\n   4 = Calibration\n   5 = Dark current\n"
                       "   6 = Flat-field\n");
    return p;
  }
  current.misc->exp_type = static_cast<uint8_t>(t);
  return p;
}

Position cmd_scale(Position p) {
  int16_t s;
  bool valid = next_number(p, &s);
  const uint16_t unit = static_cast<uint16_t>(s);
  if (!valid || !is_scale(unit)) {
    interp::report_msg(interp::kNormal,
                       "ERROR: 'scale' value expected.\n"
                       "       1     = exposure time is milliseconds\n"
                       "       1000  = time is in seconds\n"
                       "       60000 = time in minutes\n");
    return p;
  }
  current.misc->exp_scale = unit;
  return p;
}

Position cmd_expose(Position p) {
  int16_t value;
  if (!take_number(p, &value, "ERROR: 'exposure' value expected.\n")) return p;
  if (!wait_for_earlier_exposure()) return p;
  const uint16_t t = static_cast<uint16_t>(value);
  current.exp->exposure = t;
  stamp_exposure_start();
  clear_control_bits(kControlBit3);
  const unsigned speed = current.sys->speed();
  if (speed >= kSpeedCodes) {
    interp::report_msg(interp::kError, "ERROR: 'speed' code not set. (use rr command)\n");
    return p;
  }
  write_rate(kRateValue[speed]);
  clear_control_bits(kControlBit5);
  const CAM_SYS& sys = *current.sys;
  dsp_host_command(kHostParamA);
  dsp_write_word(sys.ccd.dsp_param_a);
  dsp_host_command(kHostParamB);
  dsp_write_word(sys.ccd.dsp_param_b);
  dsp_host_command(kHostOpenDelay);
  dsp_write_word(sys.open_delay());
  dsp_host_command(kHostCloseDelay);
  dsp_write_word(sys.close_delay());
  load_script(exposure_script(t));
  wait_dsp_idle();
  dsp_host_command(kHostRunScript);
  exposure_handed_over();
  return p;
}

}  // namespace camera
