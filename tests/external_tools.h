// The outside programs that check the tool's outputs (fitsverify, Debian's Python with
// astropy), found or reported missing so that a test can skip with the reason.
#pragma once

#include <string>

namespace qx_test {

struct Command {
  int status = -1;
  std::string output;  // standard output and standard error together
};

// Runs a shell command line.
Command run_shell(const std::string& command_line);

// The fitsverify program, or "" when it is not installed.
std::string fitsverify_program();
// A Python interpreter that imports astropy, or "".
std::string astropy_python();

// Quotes a text for the shell.
std::string shell_quote(const std::string& text);

}  // namespace qx_test
