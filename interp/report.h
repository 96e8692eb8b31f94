// Message output of the commands: a message is formatted into `msg_buf` and issued
// with report(): kind 0 (normal) goes to the console while it is shown and to the
// command log; kind 1 (error) forces text mode and goes to the console unless
// `quiet_errors` holds it back, and never to the log.
#pragma once

#include <cstdint>

namespace interp {

constexpr int kMsgBufSize = 255;
constexpr int kNormal = 0;
constexpr int kError = 1;

extern char msg_buf[kMsgBufSize];
extern int16_t quiet_errors;

void report(int kind);

// Formats into msg_buf (cut to its size) and reports it.
void report_msg(int kind, const char* format, ...) __attribute__((format(printf, 2, 3)));

}  // namespace interp
