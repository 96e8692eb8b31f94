// printf-style formatting into a string as long as the text needs, for messages that
// hold paths or lines of any length.
#pragma once

#include <cstdarg>
#include <string>

namespace platform {

// `args` is left as it was (the function formats from its own copy).
std::string vformat(const char* format, va_list args) __attribute__((format(printf, 1, 0)));

}  // namespace platform
