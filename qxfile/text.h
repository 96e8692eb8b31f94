// Small text helpers shared by the tool's outputs.
#pragma once

#include <string>
#include <string_view>

namespace qxfile {

// printf into a std::string.
std::string strprintf(const char* format, ...) __attribute__((format(printf, 1, 2)));

// A fixed text field of a record, up to its first zero byte.
std::string field_text(const char* field, size_t size);
template <size_t N>
std::string field_text(const char (&field)[N]) {
  return field_text(field, N);
}

// The last component of a path.
std::string_view base_name(std::string_view path);

}  // namespace qxfile
