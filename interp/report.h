// Message output of the commands: a message is formatted into `msg_buf` and issued
// with report(): kind 0 (normal) goes to the console while it is shown and to the
// message log; kind 1 (error) first runs the before-error step, then goes to the console
// unless `quiet_errors` holds it back, and never to the log. Start-up installs the command
// log as the message log and the display's return to text mode as the before-error step.
#pragma once

#include <cstdint>

namespace interp {

constexpr int kMsgBufSize = 255;
constexpr int kNormal = 0;
constexpr int kError = 1;

extern char msg_buf[kMsgBufSize];
extern int16_t quiet_errors;

void report(int kind);

// Installed at start-up; nullptr (the default) for none.
using MessageLog = void (*)(const char* text);
using BeforeError = void (*)();
void set_message_log(MessageLog log);
void set_before_error(BeforeError step);

// Formats into msg_buf and reports it. A message longer than msg_buf is reported whole
// from a buffer of its own length (msg_buf then holds its beginning): a message is never
// cut, whatever the paths or lines in it.
void report_msg(int kind, const char* format, ...) __attribute__((format(printf, 2, 3)));

}  // namespace interp
