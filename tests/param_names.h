// Readable names for the cases of parameterised suites (INSTANTIATE_TEST_SUITE_P's
// fourth argument), so that a case is named, listed and filtered by what it is rather
// than by its index.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <string_view>

namespace qx_test {

// `text` as a test name: letters and digits kept, every run of other characters made one
// '_' (none at either end); "_" when nothing is left.
std::string test_name_of(std::string_view text);

// The name generator that names each case by its text member `Field`:
// INSTANTIATE_TEST_SUITE_P(Lines, LexerTest, ValuesIn(kCases), CaseNamedBy<&Case::name>()).
template <auto Field>
struct CaseNamedBy {
  template <typename Case>
  std::string operator()(const testing::TestParamInfo<Case>& info) const {
    return test_name_of(info.param.*Field);
  }
};

}  // namespace qx_test
