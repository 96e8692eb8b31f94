// Formatting into a string: the length is measured first, then the text written.
#include "platform/text_format.h"

#include <cstdio>

namespace platform {

std::string vformat(const char* format, va_list args) {
  va_list measure;
  va_copy(measure, args);
  int n = std::vsnprintf(nullptr, 0, format, measure);
  va_end(measure);
  if (n <= 0) return "";
  std::string text(static_cast<size_t>(n), '\0');
  va_list write;
  va_copy(write, args);
  std::vsnprintf(text.data(), text.size() + 1, format, write);
  va_end(write);
  return text;
}

}  // namespace platform
