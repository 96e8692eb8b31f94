// Test names from the texts of parameterised cases.
#include "tests/param_names.h"

#include <cctype>

namespace qx_test {

std::string test_name_of(std::string_view text) {
  std::string name;
  bool gap = false;
  for (unsigned char c : text) {
    if (!std::isalnum(c)) {
      gap = true;
      continue;
    }
    if (gap && !name.empty()) name += '_';
    gap = false;
    name += static_cast<char>(c);
  }
  return name.empty() ? "_" : name;
}

}  // namespace qx_test
