// Settings of the simulated station: the file named by QX_SIM, of "key = value"
// lines ('#' starts a comment; numbers decimal or 0x hexadecimal). Each model reads
// its own keys through the typed getters, which also check the values; once every
// model has read its keys, check() reports the first bad value or unknown key,
// naming the file and the line.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

class Settings {
 public:
  // Reads the file; false (with error() set) when it cannot be read or a line is not
  // "key = value".
  bool load_file(const std::string& path);
  // The same from text, `name` standing for the file in messages.
  bool load_text(std::string_view text, const std::string& name);

  bool has(std::string_view key) const;
  // Value of `key`, or `fallback` when absent. A value that is no number or lies
  // outside [min, max] records an error and yields `fallback`.
  int64_t get_int(std::string_view key, int64_t fallback, int64_t min, int64_t max);
  // Value of `key` that must be one of `choices`; returns its index, or `fallback`.
  int get_choice(std::string_view key, int fallback, const std::vector<std::string>& choices);
  std::string get_string(std::string_view key, const std::string& fallback);
  // Keys beginning with `prefix`, in file order (not yet marked as read).
  std::vector<std::string> keys_with_prefix(std::string_view prefix) const;
  // Records an error about `key`'s value (for checks the getters cannot make).
  void reject(std::string_view key, const std::string& why);

  // First problem found: a load error, a bad value, or a key no model read.
  std::optional<std::string> check() const;
  const std::string& name() const { return name_; }

  static std::optional<int64_t> parse_number(std::string_view text);

 private:
  struct Entry {
    std::string value;
    int line;
    bool read = false;
  };
  Entry* find(std::string_view key);
  void record(const Entry& e, const std::string& why);

  std::string name_;
  std::map<std::string, Entry, std::less<>> entries_;
  std::vector<std::string> order_;
  std::optional<std::string> error_;
  int error_line_ = 0;
};

}  // namespace platform
