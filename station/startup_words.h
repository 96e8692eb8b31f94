// The words of the startup file: read line by line (at most 99 characters a line),
// separated by blanks and tabs, a double quote starting a word that may hold blanks,
// at most 80 characters a word, all lower-cased. Each line is shown as it is read.
#pragma once

#include <string>

namespace platform {
class DosFile;
}

namespace station {

class StartupWords {
 public:
  explicit StartupWords(platform::DosFile& file) : file_(file) {}
  // The next word, or false at the end of the file.
  bool next(std::string& word);

 private:
  bool next_line();

  platform::DosFile& file_;
  std::string line_;  // the current line, its line end included when it had one
  size_t pos_ = 0;
};

}  // namespace station
