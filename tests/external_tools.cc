// Finding and running the external checkers.
#include "tests/external_tools.h"

#include <sys/wait.h>

#include <cstdio>

namespace qx_test {

// Runs command lines through popen's shell and collects what they print. The two finders probe by
// exit status alone and return a name to run, or an empty string.
Command run_shell(const std::string& command_line) {
  Command c;
  FILE* p = popen((command_line + " 2>&1").c_str(), "r");
  if (!p) return c;
  char chunk[4096];
  size_t n;
  while ((n = fread(chunk, 1, sizeof chunk, p)) > 0) c.output.append(chunk, n);
  int ws = pclose(p);
  // A command killed by a signal has no exit code, so it gives -1, as a failed popen does.
  c.status = WIFEXITED(ws) ? WEXITSTATUS(ws) : -1;
  return c;
}

std::string fitsverify_program() {
  return run_shell("command -v fitsverify").status == 0 ? "fitsverify" : "";
}

std::string astropy_python() {
  // Debian's interpreter first: python3-astropy installs there, whatever PATH prefers.
  for (const char* python : {"/usr/bin/python3", "python3"})
    if (run_shell(std::string(python) + " -c 'import astropy.io.fits'").status == 0) return python;
  return "";
}

std::string shell_quote(const std::string& text) {
  std::string quoted = "'";
  // Nothing can be escaped inside single quotes, so each quote closes the string, adds an escaped
  // quote and reopens it.
  for (char c : text) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return quoted + "'";
}

}  // namespace qx_test
