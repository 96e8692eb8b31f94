// JSON text with escaping and comma placement.
#include "platform/json_writer.h"

#include <cmath>
#include <cstdio>

namespace platform {

// Places the comma before an item, never after it, so closing a container needs no cleanup.
// Writing 1 then 2 in an array finds the flag true, then false, and gives [1,2]. At top level the
// stack is empty and no comma is written.
void JsonWriter::separate() {
  if (after_key_) {
    // A member's comma went out before its key, so the value after the colon takes none.
    after_key_ = false;
    return;
  }
  if (!first_.empty()) {
    if (!first_.back()) out_ += ',';
    first_.back() = false;
  }
}

void JsonWriter::quoted(std::string_view text) {
  out_ += '"';
  // Runs of characters that need no escape go out in one append.
  size_t run = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    const auto u = static_cast<unsigned char>(c);
    if (u >= 0x20 && u < 0x7F && c != '"' && c != '\\') continue;
    out_.append(text.substr(run, i - run));
    if (c == '"' || c == '\\') {
      out_ += '\\';
      out_ += c;
    } else {
      char escape[8];
      std::snprintf(escape, sizeof escape, "\\u%04x", u);  // record texts are 8-bit: the byte
      out_ += escape;
    }
    run = i + 1;
  }
  out_.append(text.substr(run));
  out_ += '"';
}

JsonWriter& JsonWriter::begin_object() {
  separate();
  out_ += '{';
  first_.push_back(true);
  return *this;
}

JsonWriter& JsonWriter::end_object() {
  out_ += '}';
  // The enclosing container's flag was cleared when this one opened, so the next sibling gets its
  // comma.
  first_.pop_back();
  return *this;
}

JsonWriter& JsonWriter::begin_array() {
  separate();
  out_ += '[';
  first_.push_back(true);
  return *this;
}

JsonWriter& JsonWriter::end_array() {
  out_ += ']';
  first_.pop_back();
  return *this;
}

JsonWriter& JsonWriter::key(std::string_view name) {
  separate();
  quoted(name);
  out_ += ':';
  after_key_ = true;
  return *this;
}

JsonWriter& JsonWriter::value(std::string_view text) {
  separate();
  quoted(text);
  return *this;
}

JsonWriter& JsonWriter::value(int64_t number) {
  separate();
  out_ += std::to_string(number);
  return *this;
}

JsonWriter& JsonWriter::value(double number) {
  // Tested before separate(), because null() calls it too and a second call would add another
  // comma.
  if (!std::isfinite(number)) return null();
  separate();
  char text[32];
  std::snprintf(text, sizeof text, "%.10g", number);
  out_ += text;
  return *this;
}

JsonWriter& JsonWriter::fixed(double number, int decimals) {
  if (!std::isfinite(number)) return null();
  separate();
  char text[352];  // the widest double in fixed notation, with its decimals
  // The largest double has 309 digits before the point, so up to 40 decimals fit.
  std::snprintf(text, sizeof text, "%.*f", decimals, number);
  out_ += text;
  return *this;
}

JsonWriter& JsonWriter::value(bool flag) {
  separate();
  out_ += flag ? "true" : "false";
  return *this;
}

JsonWriter& JsonWriter::null() {
  separate();
  out_ += "null";
  return *this;
}

}  // namespace platform
