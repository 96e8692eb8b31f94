// Raw terminal mode with restore on exit and on fatal signals.
#include "platform/terminal.h"

#include <signal.h>
#include <termios.h>
#include <unistd.h>

#include <cstdlib>
#include <initializer_list>

namespace platform {

namespace {

// Stays -1 until terminal_enter_raw() succeeds; resume and erase-byte calls before that have no
// terminal to work on.
int g_fd = -1;
bool g_raw = false;
termios g_saved{};
termios g_raw_mode{};
int g_alternate_fd = -1;  // the descriptor whose terminal shows its alternate screen

// The signal is blocked while its handler runs, so the raised one arrives on return and ends the
// process with the default action. A parent thus still sees death by that signal.
void restore_and_reraise(int sig) {
  terminal_restore();
  signal(sig, SIG_DFL);
  raise(sig);
}

// Registers once, however often raw mode is entered; atexit covers normal ends and the handlers
// cover fatal signals.
void install_restorers() {
  static bool done = false;
  if (done) return;
  done = true;
  std::atexit(terminal_restore);
  for (int sig : {SIGTERM, SIGHUP, SIGQUIT, SIGABRT, SIGSEGV, SIGBUS, SIGFPE, SIGILL}) {
    struct sigaction sa {};
    sa.sa_handler = restore_and_reraise;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = SA_RESETHAND;
    sigaction(sig, &sa, nullptr);
  }
}

}  // namespace

bool terminal_enter_raw(int fd) {
  if (!isatty(fd) || tcgetattr(fd, &g_saved) != 0) return false;
  g_fd = fd;
  g_raw_mode = g_saved;
  g_raw_mode.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO | IEXTEN);
  g_raw_mode.c_lflag |= ISIG;  // Ctrl-C keeps raising SIGINT
  g_raw_mode.c_iflag &= ~static_cast<tcflag_t>(IXON);
  g_raw_mode.c_cc[VSUSP] = _POSIX_VDISABLE;  // Ctrl-Z is a key, not a stop
  // A read waits for one byte and returns with no timer, so each key arrives at once.
  g_raw_mode.c_cc[VMIN] = 1;
  g_raw_mode.c_cc[VTIME] = 0;
  install_restorers();
  terminal_resume();
  return true;
}

void terminal_restore() {
  // Clearing the descriptor makes a second call skip the escape sequence; g_raw does the same for
  // the mode.
  if (g_alternate_fd >= 0) {
    static const char kLeave[] = "\x1b[?1049l";
    ssize_t n = write(g_alternate_fd, kLeave, sizeof kLeave - 1);
    (void)n;
    g_alternate_fd = -1;
  }
  if (g_raw && g_fd >= 0) tcsetattr(g_fd, TCSADRAIN, &g_saved);
  g_raw = false;
}

void terminal_note_alternate_screen(int fd, bool shown) { g_alternate_fd = shown ? fd : -1; }

void terminal_resume() {
  // g_raw becomes true only if the mode was really set, so a failed attempt can be repeated.
  if (g_fd >= 0 && !g_raw) g_raw = tcsetattr(g_fd, TCSADRAIN, &g_raw_mode) == 0;
}

int terminal_erase_byte() {
  if (g_fd < 0) return -1;
  // Taken from the saved mode, which holds the user's own setting.
  return g_saved.c_cc[VERASE] == _POSIX_VDISABLE ? -1 : g_saved.c_cc[VERASE];
}

}  // namespace platform
