// The two camera slots (records, header buffer, compression flag) and the current
// camera that every camera command acts on.
#pragma once

#include <cstdint>

#include "camera/camera_records.h"
#include "platform/clock.h"

namespace camera {

constexpr int kCameraCount = 2;
constexpr uint16_t kAt200Base[kCameraCount] = {0x220, 0x230};

struct CameraSlot {
  CAM_SYS sys;
  CAM_EXP exp;
  MISC misc;
  uint8_t header[kHeaderSize];
  int16_t compress_flag;
  // Machine time by which the exposures handed to the controller should be over, from the
  // times they were started with (the records may have changed since); 0: none yet.
  platform::MicroTime exposure_end;
  // The controller has yet to take the command to run the last exposure (it still works on
  // an earlier script): the exposure starts when it does.
  bool exposure_waiting;
  // The board link: until this machine time the board may still send the answer of an
  // exchange that ended without it (0: none owed); a board that let that time pass in
  // silence is taken to be silent until it answers again.
  platform::MicroTime afb_answer_owed_until;
  bool afb_silent;
};

extern CameraSlot camera_slots[kCameraCount];

// The current camera: its number, its records and its controller's base port.
struct CurrentCamera {
  int16_t number;
  CAM_SYS* sys;
  CAM_EXP* exp;
  MISC* misc;
  uint8_t* header;
};
extern CurrentCamera current;
extern uint16_t at200_base;
extern int16_t cur_compress;  // the current camera's compress_flag as of its selection

// Camera n is enabled when bit n of its own slot's cam_enable is set.
bool camera_enabled(int n);

// Makes camera n (0 or 1) current, or reports "ERROR: Camera n not enabled." and
// changes nothing.
void select_camera(int n);

// Start-up values of the current camera's records.
void set_record_defaults();

// Zeroes both slots and makes camera 0 current (program start).
void reset_camera_slots();

}  // namespace camera
