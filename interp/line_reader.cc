// Console and script line input.
#include "interp/line_reader.h"

#include "display/vesa.h"
#include "display/video_mode.h"
#include "interp/interp_state.h"
#include "interp/program.h"
#include "interp/report.h"
#include "platform/console.h"
#include "platform/dos_file.h"
#include "station/command_log.h"
#include "station/idle.h"
#include "station/station_settings.h"

namespace interp {

namespace {

constexpr int kNoCharacter = 127;

// Switches the display for an extended key; true when the key was an arrow that does.
bool switch_display(int code) {
  if (code == platform::kScanLeft) {
    console_on = 1;
    display::set_video_mode(display::kTextMode);
    return true;
  }
  if (code == platform::kScanRight) {
    display::graphics_init();
    console_on = 0;
    return true;
  }
  return false;
}

// The end of a line: log it, echo it, cut the comment.
int end_line(platform::DosFile* script, char* buffer, int count, int comment_mark) {
  buffer[count] = '\0';
  station::command_log_line(buffer);
  if (!script) {
    if (console_on == 1) platform::con_write("\n");
  } else if (is_qxb()) {
    if (station::settings.display) report_msg(kNormal, "%s\n", buffer);
  } else if (console_on == 1) {
    platform::con_printf("%s\n", buffer);
  }
  if (comment_mark >= 0) buffer[comment_mark] = '\0';
  return count;
}

}  // namespace

int read_line(platform::DosFile* script, char* buffer, int limit) {
  platform::Console& con = platform::console();
  int count = 0;
  int comment_mark = -1;
  while (limit > 0) {
    int c = kNoCharacter;
    if (script) {
      c = script->getc();
      if (c < 0) return -1;
    } else if (con.key_waiting()) {
      c = con.read_key(console_on == 1);
      if (c == platform::kKeyCtrlZ) return -1;
    } else if (con.input_ended()) {
      return -1;  // the end of piped or redirected input acts as Ctrl-Z
    } else {
      station::idle_tasks();
      con.wait_idle(platform::Wake::kKeyOrTime);
    }

    if (c == kNoCharacter) continue;
    if (c == '!') {
      comment_mark = count;
    } else if (c == platform::kKeyExtended) {
      // The key code follows from the same source (a script's next byte, not a key:
      // an unattended script must never wait on the keyboard).
      int code = script ? script->getc() : con.read_key(false);
      switch_display(code);
      return end_line(script, buffer, count, comment_mark);
    } else if (c == platform::kKeyBackspace) {
      if (count > 0) {
        buffer[--count] = '\0';
        ++limit;
        if (!script && console_on == 1) platform::con_write("\b \b");
      }
    } else if (c == '\n' || c == '\r') {
      return end_line(script, buffer, count, comment_mark);
    } else {
      buffer[count++] = static_cast<char>(c);
      --limit;
    }
  }
  return count;
}

}  // namespace interp
