// The xeq statement: runs a script file line by line.
#include <memory>
#include <string>

#include "interp/builtins.h"
#include "interp/interp_state.h"
#include "interp/line_reader.h"
#include "interp/parser.h"
#include "platform/console.h"
#include "platform/dos_file.h"
#include "station/directories.h"
#include "station/idle.h"

namespace interp {

namespace {

// Each running script keeps its file open. A DOS program has 20 file handles, five taken by
// the standard devices and a few by the station's own files, so on the station PC scripts
// nest about this deep before an open fails; deeper nesting (a script that calls itself)
// fails the same way here, long before the stack would run out.
constexpr int kMaxScriptNesting = 12;

// The scripts running now.
class Nesting {
 public:
  Nesting() { ++depth_; }
  ~Nesting() { --depth_; }
  Nesting(const Nesting&) = delete;
  Nesting& operator=(const Nesting&) = delete;
  static int depth() { return depth_; }

 private:
  static inline int depth_ = 0;
};

}  // namespace

Position cmd_xeq(Position p) {
  const char* name;
  p = take_text(p, &name);
  std::string path = station::directories.script + name;
  std::unique_ptr<platform::DosFile> file;
  if (Nesting::depth() < kMaxScriptNesting)
    file = platform::DosFile::open(path, platform::FileMode::kRead, true);
  if (!file) {
    platform::con_eprintf("Can't open %s.\n", path.c_str());
    run_state = kBreak;
    return p;
  }
  Nesting running;
  platform::Console& con = platform::console();
  char line[kLineLimit + 1];
  Symbol* vector[kVectorSize];
  while (run_state == kRunning) {
    int n = read_line(file.get(), line, kLineLimit);
    if (n == -1) break;
    if (n == kLineLimit) {
      platform::con_eprintf("Line in file %s too long.\n", path.c_str());
      break;
    }
    int count = 0;
    if (const char* message = parse_line(line, vector, &count)) {
      platform::con_eprintf("%s", message);
      run_state = kBreak;
      break;
    }
    execute(vector);
    // A key pressed while the script runs holds it until the operator ends a line,
    // which is thrown away; Ctrl-Z ends the script.
    if (con.key_waiting()) {
      char discarded[kLineLimit + 1];
      if (read_line(nullptr, discarded, kLineLimit) == -1) break;
      con.discard_buffered();
    } else {
      station::idle_tasks();
    }
  }
  return p;
}

}  // namespace interp
