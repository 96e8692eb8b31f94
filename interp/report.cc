// Normal and error message output.
#include "interp/report.h"

#include <cstdarg>
#include <cstdio>

#include "interp/interp_state.h"
#include "platform/console.h"

namespace interp {

char msg_buf[kMsgBufSize];
int16_t quiet_errors = 0;

namespace {
MessageLog g_message_log = nullptr;
BeforeError g_before_error = nullptr;
}  // namespace

void set_message_log(MessageLog log) { g_message_log = log; }
void set_before_error(BeforeError step) { g_before_error = step; }

void report(int kind) {
  if (kind == kNormal) {
    if (console_on != 1) return;
    platform::con_printf("%s", msg_buf);
    if (g_message_log) g_message_log(msg_buf);
    return;
  }
  if (g_before_error) g_before_error();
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
