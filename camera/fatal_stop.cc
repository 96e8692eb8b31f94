// Fatal start-up ends.
#include "camera/fatal_stop.h"

#include <cstdarg>
#include <cstdio>

#include "display/video_mode.h"
#include "platform/console.h"
#include "platform/program_exit.h"

namespace camera {

// Goes to text mode before printing, formats the message into a 256-byte buffer, where longer text
// is cut to 255 characters, and ends the program with the status.
void fatal_stop(int status, const char* format, ...) {
  display::set_video_mode(display::kTextMode);
  char text[256];
  va_list args;
  va_start(args, format);
  std::vsnprintf(text, sizeof text, format, args);
  va_end(args);
  platform::con_printf("%s", text);
  platform::exit_program(status);
}

}  // namespace camera
