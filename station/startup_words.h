// The words of the startup file: read line by line (at most 99 characters a line),
// separated by blanks and tabs, a double quote starting a word that may hold blanks,
// at most 80 characters a word, all lower-cased. Each line read is handed to an observer
// (the station shows it as a normal message).
#pragma once

#include <functional>
#include <string>

namespace station {

class StartupWords {
 public:
  // `next_byte` gives the file's next byte, or -1 at its end; `show_line` (may be empty)
  // sees each line that holds words, as read.
  StartupWords(std::function<int()> next_byte, std::function<void(const std::string&)> show_line)
      : next_byte_(std::move(next_byte)), show_line_(std::move(show_line)) {}
  // The next word, or false at the end of the file.
  bool next(std::string& word);

 private:
  bool next_line();

  std::function<int()> next_byte_;
  std::function<void(const std::string&)> show_line_;
  std::string line_;  // the current line, its line end included when it had one
  size_t pos_ = 0;
};

}  // namespace station
