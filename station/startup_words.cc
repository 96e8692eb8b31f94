// Word reader of the startup file.
#include "station/startup_words.h"

#include <cctype>
#include <cstring>

namespace station {

namespace {
// Cuts the file's bytes into lines and the lines into lower-cased words: next() moves pos_ along
// line_ and calls next_line() once the line is used up, so a word cannot span two lines.
constexpr size_t kLineChars = 99;
constexpr size_t kWordChars = 80;
bool is_blank(char c) { return c == ' ' || c == '\t'; }
bool ends_word_line(char c) { return c == '\n' || c == '\0'; }
}  // namespace

bool StartupWords::next_line() {
  for (;;) {
    line_.clear();
    pos_ = 0;
    int c = 0;
    while (line_.size() < kLineChars && (c = next_byte_()) >= 0) {
      line_ += static_cast<char>(c);
      if (c == '\n') break;
    }
    if (line_.empty()) return false;
    if (line_ == "\n") continue;
    if (show_line_) show_line_(line_);
    return true;
  }
}

bool StartupWords::next(std::string& word) {
  for (;;) {
    while (pos_ < line_.size() && is_blank(line_[pos_])) ++pos_;
    if (pos_ < line_.size() && !ends_word_line(line_[pos_])) break;
    if (!next_line()) return false;
  }
  word.clear();
  // A quote opens a quoted word only as its first character. The word then runs to the next quote,
  // a tab, the line end or the length limit; "" gives an empty word, still with true.
  bool quoted = line_[pos_] == '"';
  if (quoted) ++pos_;
  while (pos_ < line_.size() && word.size() < kWordChars) {
    char c = line_[pos_];
    if (ends_word_line(c) || c == '\t' || (c == ' ' && !quoted)) break;
    ++pos_;
    if (quoted && c == '"') {
      quoted = false;
      break;
    }
    word += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  }
  return true;
}

}  // namespace station
