// Console keyboard translation, echo, buffered input and output.
#include "platform/console.h"

#include <poll.h>
#include <stdio_ext.h>
#include <unistd.h>

#include <cerrno>
#include <cstdarg>

#include "platform/machine.h"
#include "platform/terminal.h"

namespace platform {

namespace {

// How long a lone Esc waits for the rest of an escape sequence.
constexpr int kEscapeWaitMs = 30;

// Gives the second half of an extended key pair, or -1 for a sequence with no PC key, which
// translate() then drops whole.
int extended_for(char final_byte, const std::string& params) {
  switch (final_byte) {
    // clang-format off
    case 'A': return 0x48;
    case 'B': return 0x50;
    case 'C': return kScanRight;
    case 'D': return kScanLeft;
    case 'H': return 0x47;
    case 'F': return 0x4F;
    case '~': return params == "3" ? 0x53 : params == "1" ? 0x47 : params == "4" ? 0x4F : -1;
    default: return -1;
      // clang-format on
  }
}

}  // namespace

void Console::KeyQueue::pop_front() {
  // Reading only moves next_; the vector is emptied, with its capacity kept, when the last key is
  // taken. The queue must not be empty here.
  if (++next_ == keys_.size()) clear();
}

void Console::KeyQueue::pop_back() {
  keys_.pop_back();
  if (empty()) clear();
}

void Console::KeyQueue::push_front(int key) {
  // The slot of a key already read is reused, so pushing back the key just read moves nothing;
  // only with next_ at 0 must the waiting keys shift.
  if (next_ > 0) {
    keys_[--next_] = key;
  } else {
    keys_.insert(keys_.begin(), key);
  }
}

void Console::KeyQueue::clear() {
  keys_.clear();
  next_ = 0;
}

void Console::open(int in_fd, FILE* out, FILE* err) {
  in_fd_ = in_fd;
  out_ = out;
  err_ = err;
  eof_ = false;
  raw_.clear();
  keys_.clear();
  line_.clear();
  terminal_ = terminal_enter_raw(in_fd);
  // -1 equals no byte value, so nothing is turned into a backspace when the input is not a
  // terminal.
  erase_byte_ = terminal_ ? terminal_erase_byte() : -1;
}

void Console::pull(int timeout_ms) {
  // Keys from the source cut the timeout to 0, so the descriptor is still looked at but not waited
  // for. The source is asked even after the descriptor has ended.
  if (key_source_) timeout_ms = pull_from_source(timeout_ms);
  if (eof_) return;
  if (in_fd_ < 0 && timeout_ms == 0) return;  // no input: poll would only say so, by a call
  read_input(timeout_ms);
}

[[gnu::noinline]] int Console::pull_from_source(int timeout_ms) {
  std::deque<int> from_source;
  key_source_(from_source);
  for (int key : from_source) keys_.push_back(key);
  if (!from_source.empty()) return 0;
  // A negative timeout means wait without limit; it is capped too, so that the caller's loop comes
  // back to ask the source again.
  return timeout_ms < 0 || timeout_ms > kKeySourcePollMs ? kKeySourcePollMs : timeout_ms;
}

[[gnu::noinline]] void Console::read_input(int timeout_ms) {
  // poll() ignores a negative descriptor, so without an input this only sleeps for the timeout.
  pollfd p{in_fd_, POLLIN, 0};
  int ready = poll(&p, 1, timeout_ms);
  if (ready <= 0) return;
  char buf[256];
  ssize_t n = read(in_fd_, buf, sizeof buf);
  if (n <= 0) {
    if (n == 0 || (errno != EINTR && errno != EAGAIN)) eof_ = true;
    translate(true);
    return;
  }
  raw_.append(buf, static_cast<size_t>(n));
  translate(false);
}

void Console::translate(bool input_ended) {
  if (!terminal_) {
    for (char c : raw_) keys_.push_back(static_cast<unsigned char>(c));
    raw_.clear();
    return;
  }
  size_t i = 0;
  while (i < raw_.size()) {
    unsigned char c = static_cast<unsigned char>(raw_[i]);
    if (c != kKeyEsc) {
      keys_.push_back(static_cast<int>(c) == erase_byte_ ? kKeyBackspace : c);
      ++i;
      continue;
    }
    if (i + 1 >= raw_.size()) {
      // A lone Esc, unless the rest of a sequence is still on its way.
      pollfd p{in_fd_, POLLIN, 0};
      // More bytes are ready, so the Esc stays in raw_ and is translated together with them after
      // the next read.
      if (!input_ended && !eof_ && poll(&p, 1, kEscapeWaitMs) > 0) break;
      keys_.push_back(kKeyEsc);
      ++i;
      continue;
    }
    char intro = raw_[i + 1];
    // Only the Esc is consumed here; the byte after it is translated as a key of its own on the
    // next pass.
    if (intro != '[' && intro != 'O') {
      keys_.push_back(kKeyEsc);
      ++i;
      continue;
    }
    // Parameters run up to the first byte in 0x40..0x7E. For Esc [ 3 ~ they are "3" and the final
    // byte is '~', giving the pair 0, 0x53.
    size_t j = i + 2;
    while (j < raw_.size() && !(raw_[j] >= 0x40 && raw_[j] <= 0x7E)) ++j;
    if (j >= raw_.size()) {
      if (!input_ended) break;  // wait for the final byte
      i = raw_.size();          // a truncated sequence is dropped
      continue;
    }
    int code = extended_for(raw_[j], raw_.substr(i + 2, j - i - 2));
    if (code >= 0) {
      keys_.push_back(kKeyExtended);
      keys_.push_back(code);
    }
    i = j + 1;
  }
  // Whatever was not consumed, an unfinished sequence at most, stays at the front for the next
  // read to complete.
  raw_.erase(0, i);
}

bool Console::key_waiting() {
  if (keys_.empty()) pull(0);
  return !keys_.empty();
}

bool Console::input_ended() { return !key_waiting() && eof_; }

int Console::read_key(bool with_echo) {
  // pull() can return without a key, for instance after one polling period of the key source,
  // hence the loop. Flushing first puts a prompt on the screen before the wait.
  while (keys_.empty() && !eof_) {
    con_flush();
    pull(-1);
    machine().clock.resync();  // the station waited for the key: no time was lost
  }
  if (keys_.empty()) return kKeyCtrlZ;  // end of input reads as Ctrl-Z
  int key = keys_.front();
  keys_.pop_front();
  if (with_echo) echo(key);
  return key;
}

void Console::push_back(int key) { keys_.push_front(key); }

void Console::echo(int key) {
  if ((key >= 32 && key < 127) || key == '\t') {
    std::fputc(key, out_);
    std::fflush(out_);
  }
}

int Console::buffered_getchar() {
  if (line_.empty()) {
    for (;;) {
      int key = read_key(false);
      // After some characters, Ctrl-Z delivers them without a line end; on an empty line it leads
      // to the -1 below.
      if (key == kKeyCtrlZ) break;  // end of input ends the line (and, alone, the input)
      if (key == kKeyExtended) {
        // The scan code has to be read away here, or it would enter the line as a character: 0x4B
        // would become 'K'.
        read_key(false);  // an extended key has no character
      } else if (key == kKeyBackspace) {
        if (!line_.empty()) {
          line_.pop_back();
          std::fputs("\b \b", out_);
        }
      } else if (key == '\r' || key == '\n') {
        line_.push_back('\n');
        std::fputc('\n', out_);
        break;
      } else {
        line_.push_back(key);
        echo(key);
      }
    }
    std::fflush(out_);
    if (line_.empty()) return -1;
  }
  int c = line_.front();
  line_.pop_front();
  return c;
}

void Console::wait_idle(Wake wake) {
  con_flush();
  Machine& m = machine();
  // A key already queued ends the wait before either clock is touched.
  if (wake == Wake::kKeyOrTime && !keys_.empty()) return;
  // Once the input has ended, poll() on it could return at once each time and the wait would spin,
  // so only the timeout is used then.
  bool on_key = wake == Wake::kKeyOrTime && !eof_;
  if (m.clock.is_virtual()) {
    if (on_key) pull(0);
    m.idle_jump();
    return;
  }
  m.clock.resync();
  // Microseconds are rounded up to milliseconds: 1 µs gives 1 ms, while plain division would give
  // 0 and turn short waits into a busy loop.
  int timeout_ms = static_cast<int>((m.time_to_next_event(kIdlePoll) + 999) / 1000);
  if (on_key) {
    pull(timeout_ms);
  } else {
    poll(nullptr, 0, timeout_ms);
  }
  // The time spent waiting must count as machine time before service() runs; otherwise the next
  // platform call would book most of a long wait as lost.
  m.clock.resync();
  m.service();
}

Console& console() {
  static Console c;
  return c;
}

int con_printf(const char* format, ...) {
  va_list args;
  va_start(args, format);
  int n = std::vfprintf(console().out(), format, args);
  va_end(args);
  return n;
}

int con_eprintf(const char* format, ...) {
  con_flush();
  va_list args;
  va_start(args, format);
  int n = std::vfprintf(console().err(), format, args);
  va_end(args);
  std::fflush(console().err());
  return n;
}

void con_write(std::string_view text) { std::fwrite(text.data(), 1, text.size(), console().out()); }

// Only a stream holding output is flushed: the station flushes before every wait, and most
// find nothing to put out.
void con_flush() {
  FILE* out = console().out();
  if (__fpending(out) > 0) std::fflush(out);
}

}  // namespace platform
