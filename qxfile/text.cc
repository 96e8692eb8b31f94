// Text helpers: formatting, record text fields, path names.
#include "qxfile/text.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

namespace qxfile {

std::string strprintf(const char* format, ...) {
  va_list args;
  va_start(args, format);
  va_list again;
  va_copy(again, args);
  int n = std::vsnprintf(nullptr, 0, format, args);
  va_end(args);
  std::string text(n > 0 ? size_t(n) : 0, '\0');
  std::vsnprintf(text.data(), text.size() + 1, format, again);
  va_end(again);
  return text;
}

std::string field_text(const char* field, size_t size) {
  return std::string(field, strnlen(field, size));
}

std::string_view base_name(std::string_view path) {
  size_t slash = path.find_last_of('/');
  return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

}  // namespace qxfile
