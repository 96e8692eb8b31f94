// The latest image file each camera has filed, for the station's status file, and the
// hook the writer calls after each one (start-up installs the status file's).
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "platform/clock.h"
#include "station/date_time.h"

namespace image {

struct FiledImage {
  std::string path;          // DOS path as filed (the compressed file when compressed)
  std::string tree_path;     // below the image directory, '/' between levels
  station::DateRecord date;  // exposure start
  station::TimeRecord time;
  int type = 0;                 // exp_type 1 to 6
  int filter = 0;               // wheel position
  double exposure_seconds = 0;  // exposure time
  uint32_t centre_mean = 0;     // as in the quick-look line
  double saturated_fraction = 0;
  platform::MicroTime filed_at = 0;  // the PC's date and time
};

// Per camera (0 and 1); none until the camera's first file.
const std::optional<FiledImage>& last_filed_image(int camera);
// Records `camera`'s new file, then calls the hook.
void note_image_filed(int camera, FiledImage image);
// The host clock stepped by `by`: the filing times move with it onto the new clock (the
// files keep their names and headers).
void shift_filed_times(platform::MicroTime by);

using ImageFiledHook = void (*)();
// nullptr (the default): none.
void set_image_filed_hook(ImageFiledHook hook);
// Program start: no file yet.
void reset_filed_images();

}  // namespace image
