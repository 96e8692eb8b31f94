// Runs one of the built programs (build/qx, build/qxb) as a user would: its standard
// input fed from a string, its output collected, in a directory and environment of the
// test's choosing.
#pragma once

#include <map>
#include <string>
#include <vector>

namespace qx_test {

struct ProgramRun {
  std::string output;  // standard output and standard error together
  int status = -1;     // exit status, or -1 when the program did not exit normally
};

// `program` is a name in the build directory ("qx"). The variables in `env` are set on
// top of the test's own environment (an empty value unsets one).
ProgramRun run_program(const std::string& program, const std::vector<std::string>& args,
                       const std::string& input, const std::map<std::string, std::string>& env,
                       const std::string& directory);

}  // namespace qx_test
