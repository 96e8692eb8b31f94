// The PC console as the station sees it: the keyboard (key-waiting test, key reads
// with and without echo, push-back, buffered standard input) and text output on
// standard output and standard error.
//
// On a terminal the host's keys are delivered as a PC keyboard delivers them: the
// erase key as backspace 8, the arrow keys as the extended pairs 0,0x4B (Left) and
// 0,0x4D (Right) (Up 0,0x48, Down 0,0x50, Home 0,0x47, End 0,0x4F, Delete 0,0x53), a
// lone Esc as 27. From a pipe or a file the bytes are the keys exactly as they come.
// At the end of such input, as DOS reports redirected input, no key is waiting, and a
// read gives Ctrl-Z (26) from then on.
#pragma once

#include <cstdio>
#include <deque>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

constexpr int kKeyCtrlZ = 26;
constexpr int kKeyEsc = 27;
constexpr int kKeyBackspace = 8;
constexpr int kKeyExtended = 0;
constexpr int kScanLeft = 0x4B;
constexpr int kScanRight = 0x4D;

// How often a wait for a key asks an extra key source (see set_key_source).
constexpr int kKeySourcePollMs = 20;

// What ends an idle wait besides the next device event.
enum class Wake { kKeyOrTime, kTime };

// A keyboard besides the input descriptor (a window's, say): asked for its keys whenever
// the console looks for keys, it appends those it has, already as PC keys. Never blocks.
using KeySource = std::function<void(std::deque<int>& keys)>;

class Console {
 public:
  // Binds the console to an input descriptor and output streams; a terminal input
  // is put in raw mode. The console does not own them.
  void open(int in_fd, FILE* out, FILE* err);
  bool is_terminal() const { return terminal_; }
  // Adds `source` to the keyboard (an empty function removes it). While there is one,
  // a read that waits for a key still asks the source every kKeySourcePollMs.
  void set_key_source(KeySource source) { key_source_ = std::move(source); }

  // The key-waiting test; never blocks. False once the input has ended.
  bool key_waiting();
  // True once the input has ended and every key has been read: no key will come.
  bool input_ended();
  // Waits for a key. With `echo`, a printable key or a tab is echoed (never the line
  // end, nor the control keys; the line reader echoes its own erasing backspace).
  int read_key(bool echo);
  // The next read_key (and key_waiting) sees `key` first.
  void push_back(int key);

  // Buffered standard input: a whole line is taken (and echoed) before its first
  // character is delivered; the rest of it waits for the next call. -1 at end of input.
  int buffered_getchar();
  void discard_buffered() { line_.clear(); }

  // Blocks until the next device event is due, at most a short poll interval, or (with
  // Wake::kKeyOrTime) until a key may be waiting (after the end of the input none comes:
  // then only time ends it); on a virtual clock jumps the clock instead. Flushes standard
  // output first, so nothing waits in a buffer meanwhile.
  void wait_idle(Wake wake);

  FILE* out() const { return out_; }
  FILE* err() const { return err_; }

 private:
  // Keys first in, first out, in one buffer that only grows: reading it empty frees
  // nothing, so once the console has held its longest input it allocates nothing more
  // (a fuzz input that ends with keys unread leaves nothing for the next to free).
  class KeyQueue {
   public:
    bool empty() const { return next_ == keys_.size(); }
    int front() const { return keys_[next_]; }
    void pop_front();
    void pop_back();
    void push_back(int key) { keys_.push_back(key); }
    void push_front(int key);
    void clear();

   private:
    std::vector<int> keys_;
    size_t next_ = 0;  // the front
  };

  void pull(int timeout_ms);  // reads what input there is into raw_ / keys_
  // pull's parts that need buffers of their own, kept out of it: the look that finds no
  // input (most of them, and many a second in a wait) then sets up no buffer at all.
  int pull_from_source(int timeout_ms);  // the key source's keys; the timeout left
  void read_input(int timeout_ms);       // the input descriptor's bytes
  void translate(bool input_ended);      // raw bytes to keys
  void echo(int key);

  int in_fd_ = 0;
  FILE* out_ = stdout;
  FILE* err_ = stderr;
  bool terminal_ = false;
  bool eof_ = false;
  int erase_byte_ = -1;
  std::string raw_;  // terminal bytes not yet translated (a partial escape sequence)
  KeyQueue keys_;
  KeyQueue line_;  // buffered standard input
  KeySource key_source_;
};

Console& console();

// Formatted output on the console's standard output / standard error. Standard
// output is flushed before anything goes to standard error, so the two stay in order.
int con_printf(const char* format, ...) __attribute__((format(printf, 1, 2)));
int con_eprintf(const char* format, ...) __attribute__((format(printf, 1, 2)));
void con_write(std::string_view text);
void con_flush();

}  // namespace platform
