// Normal and error message output.
#include "interp/report.h"

#include <cstdarg>
#include <cstdio>

#include "display/video_mode.h"
#include "interp/interp_state.h"
#include "platform/console.h"
#include "station/command_log.h"

namespace interp {

char msg_buf[kMsgBufSize];
int16_t quiet_errors = 0;

void report(int kind) {
  if (kind == kNormal) {
    if (console_on != 1) return;
    platform::con_printf("%s", msg_buf);
    station::command_log_append(msg_buf);
    return;
  }
  if (display::get_video_mode() != display::kTextMode) display::set_video_mode(display::kTextMode);
  if (quiet_errors == 0) platform::con_printf("%s", msg_buf);
}

void report_msg(int kind, const char* format, ...) {
  va_list args;
  va_start(args, format);
  std::vsnprintf(msg_buf, sizeof msg_buf, format, args);
  va_end(args);
  report(kind);
}

}  // namespace interp
