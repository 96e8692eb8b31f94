// The host terminal under the console: raw mode while the station runs (keys arrive
// one by one, unechoed; Ctrl-C still raises SIGINT; Ctrl-Z arrives as a byte), and the
// saved mode put back on every way out: normal end, fatal end, and fatal signals.
#pragma once

namespace platform {

// Puts terminal `fd` into raw mode if it is a terminal; returns whether it is one.
bool terminal_enter_raw(int fd);
// Puts the saved mode back (safe to call any number of times, and from a signal handler).
void terminal_restore();
// Raw mode again after terminal_restore() (around a child process, say).
void terminal_resume();
// Records that the terminal on `fd` shows (or no longer shows) its alternate screen, so
// that every way out, fatal signals included, returns it to the normal screen.
void terminal_note_alternate_screen(int fd, bool shown);

// The byte the terminal's erase key sends (e.g. 127), or -1 when not a terminal.
int terminal_erase_byte();

}  // namespace platform
