// Text helpers: formatting, record text fields, path names.
#include "qxfile/text.h"

#include <cstdarg>
#include <cstring>

#include "platform/text_format.h"

namespace qxfile {

// Turns printf arguments, fixed-size record fields and paths into short texts, the last as a view
// into the caller's characters.
std::string strprintf(const char* format, ...) {
  va_list args;
  va_start(args, format);
  std::string text = platform::vformat(format, args);
  va_end(args);
  return text;
}

std::string field_text(const char* field, size_t size) {
  // strnlen stops at size, so a field filled to its end without a zero byte is not read past it.
  return std::string(field, strnlen(field, size));
}

std::string_view base_name(std::string_view path) {
  size_t slash = path.find_last_of('/');
  return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

}  // namespace qxfile
