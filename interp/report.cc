// Normal and error message output.
#include "interp/report.h"

#include <cstdarg>
#include <cstdio>
#include <string>

#include "interp/interp_state.h"
#include "platform/console.h"
#include "platform/text_format.h"

namespace interp {

// Formats messages into one shared buffer and routes them by kind, so a later report_msg()
// overwrites the text of the one before. Both reporting functions end in issue(), which alone
// decides between console, log and before-error step.
char msg_buf[kMsgBufSize];
int16_t quiet_errors = 0;

namespace {

MessageLog g_message_log = nullptr;
BeforeError g_before_error = nullptr;

void issue(int kind, const char* text) {
  if (kind == kNormal) {
    // A hidden console keeps the message out of the log as well.
    if (console_on != 1) return;
    platform::con_printf("%s", text);
    if (g_message_log) g_message_log(text);
    return;
  }
  // This runs even when quiet_errors suppresses the text.
  if (g_before_error) g_before_error();
  if (quiet_errors == 0) platform::con_printf("%s", text);
}

}  // namespace

void set_message_log(MessageLog log) { g_message_log = log; }
void set_before_error(BeforeError step) { g_before_error = step; }

void report(int kind) { issue(kind, msg_buf); }

void report_msg(int kind, const char* format, ...) {
  va_list args;
  va_start(args, format);
  int length = std::vsnprintf(msg_buf, sizeof msg_buf, format, args);
  va_end(args);
  // vsnprintf returns the full length without the zero: 254 fits in the 255 bytes, 255 does not.
  if (length < static_cast<int>(sizeof msg_buf)) {
    issue(kind, msg_buf);
    return;
  }
  // The first pass used up the argument list, so it has to be started again.
  va_start(args, format);
  std::string whole = platform::vformat(format, args);
  va_end(args);
  issue(kind, whole.c_str());
}

}  // namespace interp
