// Settings file parsing and checked access.
#include "platform/settings.h"

#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <sstream>

namespace platform {

namespace {

// Returns a view into the caller's text, so that text must outlive it. Stripping '\r' lets files
// with CRLF line ends load; spaces inside a value stay.
std::string_view trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t' || s.front() == '\r'))
    s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r'))
    s.remove_suffix(1);
  return s;
}

}  // namespace

std::optional<int64_t> Settings::parse_number(std::string_view text) {
  std::string s(trim(text));
  if (s.empty()) return std::nullopt;
  // The sign is taken off before the prefix is looked for, so "-0x10" is read as hexadecimal 10
  // and gives -16.
  bool negative = s[0] == '-';
  std::string digits = negative ? s.substr(1) : s;
  // The base is chosen here instead of by strtoll, which would take a leading zero as octal: "010"
  // is ten.
  int base = 10;
  if (digits.size() > 2 && digits[0] == '0' && (digits[1] == 'x' || digits[1] == 'X')) {
    base = 16;
    digits = digits.substr(2);
  }
  if (digits.empty()) return std::nullopt;
  // strtoll sets errno on overflow but does not clear it on success, so an old value would look
  // like a failure.
  errno = 0;
  char* end = nullptr;
  long long v = std::strtoll(digits.c_str(), &end, base);
  // Refuses overflow, trailing characters ("12x") and a second sign, which strtoll would itself
  // accept: "--5" is no number.
  if (errno != 0 || *end != '\0' || digits[0] == '-' || digits[0] == '+') return std::nullopt;
  return negative ? -v : v;
}

bool Settings::load_file(const std::string& path) {
  std::ifstream in(path);
  if (!in) {
    name_ = path;
    // No line number is recorded, so error_line_ stays 0 and check() gives this message without a
    // place in the file.
    error_ = "cannot read the settings file '" + path + "'";
    return false;
  }
  std::stringstream text;
  text << in.rdbuf();
  return load_text(text.str(), path);
}

bool Settings::load_text(std::string_view text, const std::string& name) {
  name_ = name;
  int line_no = 0;
  while (!text.empty()) {
    size_t nl = text.find('\n');
    std::string_view line = text.substr(0, nl);
    text = nl == std::string_view::npos ? std::string_view{} : text.substr(nl + 1);
    ++line_no;
    // The cut comes before the split at '=', so a value can never contain '#'.
    if (size_t hash = line.find('#'); hash != std::string_view::npos) line = line.substr(0, hash);
    line = trim(line);
    if (line.empty()) continue;
    size_t eq = line.find('=');
    // A line without '=' and a line with nothing before it both end up with an empty key, and so
    // share one error.
    std::string key(eq == std::string_view::npos ? std::string_view{} : trim(line.substr(0, eq)));
    if (key.empty()) {
      record(Entry{"", line_no}, "expected 'key = value'");
      return false;
    }
    // Only the first '=' splits the line: "a = b=c" gives the value "b=c".
    std::string value(trim(line.substr(eq + 1)));
    if (entries_.count(key)) {
      record(Entry{value, line_no}, "'" + key + "' is set twice");
      return false;
    }
    entries_.emplace(key, Entry{value, line_no});
    // The map sorts its keys, so the file order is kept separately for keys_with_prefix() and for
    // check().
    order_.push_back(key);
  }
  return true;
}

Settings::Entry* Settings::find(std::string_view key) {
  auto it = entries_.find(key);
  if (it == entries_.end()) return nullptr;
  // Marking happens here, so the getters and reject() count as reading a key, while has() and
  // keys_with_prefix() do not.
  it->second.read = true;
  return &it->second;
}

void Settings::record(const Entry& e, const std::string& why) {
  // The first problem wins, so an error from loading is not replaced by the getters called after
  // it.
  if (error_) return;
  error_ = why;
  error_line_ = e.line;
}

bool Settings::has(std::string_view key) const { return entries_.find(key) != entries_.end(); }

int64_t Settings::get_int(std::string_view key, int64_t fallback, int64_t min, int64_t max) {
  Entry* e = find(key);
  if (!e) return fallback;
  auto v = parse_number(e->value);
  // The key is already marked as read, so a bad value is reported as such and not as an unknown
  // key.
  if (!v || *v < min || *v > max) {
    record(*e, "bad value '" + e->value + "' for " + std::string(key) + " (a number from " +
                   std::to_string(min) + " to " + std::to_string(max) + ")");
    return fallback;
  }
  return *v;
}

int Settings::get_choice(std::string_view key, int fallback,
                         const std::vector<std::string>& choices) {
  Entry* e = find(key);
  if (!e) return fallback;
  for (size_t i = 0; i < choices.size(); ++i)
    if (choices[i] == e->value) return static_cast<int>(i);
  std::string list;
  for (const auto& c : choices) list += (list.empty() ? "" : ", ") + c;
  record(*e, "bad value '" + e->value + "' for " + std::string(key) + " (one of " + list + ")");
  return fallback;
}

std::string Settings::get_string(std::string_view key, const std::string& fallback) {
  Entry* e = find(key);
  return e ? e->value : fallback;
}

std::vector<std::string> Settings::keys_with_prefix(std::string_view prefix) const {
  std::vector<std::string> keys;
  for (const auto& k : order_)
    if (k.starts_with(prefix)) keys.push_back(k);
  return keys;
}

void Settings::reject(std::string_view key, const std::string& why) {
  if (Entry* e = find(key))
    record(*e, "bad value '" + e->value + "' for " + std::string(key) + ": " + why);
}

std::optional<std::string> Settings::check() const {
  auto where = [this](int line) {
    return "QX_SIM file '" + name_ + "' line " + std::to_string(line) + ": ";
  };
  // A recorded error comes before unknown keys, since a load that stopped early or a bad value is
  // the earlier problem. Unread keys are then tried in file order. Call this only after the models
  // have read their keys, or valid ones are reported as unknown.
  if (error_) return error_line_ ? where(error_line_) + *error_ : *error_;
  for (const auto& k : order_) {
    const Entry& e = entries_.at(k);
    if (!e.read) return where(e.line) + "unknown key '" + k + "'";
  }
  return std::nullopt;
}

}  // namespace platform
