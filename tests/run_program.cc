// Program runner for end-to-end tests.
#include "tests/run_program.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

namespace qx_test {

// Temporary files serve instead of pipes, so neither side can block on a full one: the input is
// written whole before the fork, and the output is read only once the child has ended.
ProgramRun run_program(const std::string& program, const std::vector<std::string>& args,
                       const std::string& input, const std::map<std::string, std::string>& env,
                       const std::string& directory) {
  const std::string path = std::string(QX_BUILD_DIR) + "/" + program;
  FILE* in = std::tmpfile();
  FILE* out = std::tmpfile();
  std::fwrite(input.data(), 1, input.size(), in);
  // Flushes the text and sets the file offset, which the child shares, back to 0; without this the
  // program would start reading at the end.
  std::rewind(in);
  pid_t pid = fork();
  if (pid == 0) {
    dup2(fileno(in), STDIN_FILENO);
    dup2(fileno(out), STDOUT_FILENO);
    // Output and error share one file offset, so their writes follow one another.
    dup2(fileno(out), STDERR_FILENO);
    if (chdir(directory.c_str()) != 0) _exit(127);
    for (const auto& [name, value] : env) {
      if (value.empty()) {
        unsetenv(name.c_str());
      } else {
        setenv(name.c_str(), value.c_str(), 1);
      }
    }
    std::vector<char*> argv{const_cast<char*>(path.c_str())};
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    execv(path.c_str(), argv.data());
    // Reached only if execv fails; _exit skips flushing the stdio buffers copied from the parent.
    _exit(127);
  }
  ProgramRun run;
  int wstatus = 0;
  if (pid > 0 && waitpid(pid, &wstatus, 0) == pid && WIFEXITED(wstatus))
    run.status = WEXITSTATUS(wstatus);
  std::fseek(out, 0, SEEK_END);
  long size = std::ftell(out);
  std::rewind(out);
  run.output.resize(static_cast<size_t>(size > 0 ? size : 0));
  // A short read trims the string to the bytes received.
  run.output.resize(std::fread(run.output.data(), 1, run.output.size(), out));
  std::fclose(in);
  std::fclose(out);
  return run;
}

}  // namespace qx_test
