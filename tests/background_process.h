// A program run in the background for a test, beside the ones it talks to (qxweb, a
// mosquitto broker, chromedriver): its standard output and error go to files that the
// test reads while it runs; it is ended (SIGTERM, then SIGKILL) when the object goes.
#pragma once

#include <sys/types.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

namespace qx_test {

class BackgroundProcess {
 public:
  // Starts `program` (a path, or a name looked up on PATH) with `args`; `env` is set on
  // top of the test's environment less its QX_* variables. `log_dir` receives NAME.out and
  // NAME.err.
  BackgroundProcess(const std::string& name, const std::string& program,
                    const std::vector<std::string>& args, const std::string& log_dir,
                    const std::map<std::string, std::string>& env = {});
  ~BackgroundProcess();
  BackgroundProcess(const BackgroundProcess&) = delete;
  BackgroundProcess& operator=(const BackgroundProcess&) = delete;

  std::string out() const;
  std::string err() const;
  // Waits until `done(out + err)` holds or `timeout_s` passed (the process gone counts
  // as not done); returns done.
  bool wait_for_output(const std::function<bool(const std::string&)>& done, double timeout_s = 60);
  // Ends it now (SIGTERM, then SIGKILL after a while); its exit status (128 + signal).
  int stop(double grace_s = 10);
  bool running();
  pid_t pid() const { return pid_; }

 private:
  std::string out_path_, err_path_;
  pid_t pid_ = -1;
  int status_ = -1;
};

// A TCP port on 127.0.0.1 that was free a moment ago.
int free_port();

// Waits until `done()` holds, trying every 50 ms for at most `timeout_s`; returns done().
bool eventually(const std::function<bool()>& done, double timeout_s = 60);

}  // namespace qx_test
