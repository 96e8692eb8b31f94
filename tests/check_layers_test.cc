// The layer check (tools/check_layers.py) on small trees of its own: each broken rule is
// named with its file and line, accepted includes pass while they are used, test and
// program code may include anything, a cycle between components is shown edge by edge, and
// a file that the tree's style would format otherwise is named too.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <string>

#include "tests/external_tools.h"
#include "tests/station_fixture.h"
#include "tests/temp_dir.h"

namespace qx_test {
namespace {

using Files = std::map<std::string, std::string>;

// Files every case starts from: a station component on platform/, a model, a fixture.
const Files kCleanTree = {
    {"station/log.h", "#pragma once\n#include \"platform/dos.h\"\n"},
    {"station/log.cc", "#include \"station/log.h\"\n#include \"interp/report.h\"\n"},
    {"interp/report.h", "#pragma once\n"},
    {"platform/dos.h", "#pragma once\n"},
    {"platform/machine.h", "#pragma once\n"},
    {"sim/uart.h", "#pragma once\n#include \"platform/dos.h\"\n"},
    {"tests/fixture.h", "#include \"sim/uart.h\"\n#include \"station/log.h\"\n"},
    {"docs/architecture.md", "# Notes\n"},
};

struct Case {
  const char* name;
  Files files;  // added to (or replacing files of) the clean tree
  std::string faults;
};

// The check's last line after `faults` faults.
std::string summary(int faults) {
  return "check_layers: " + std::to_string(faults) +
         " fault(s); docs/architecture.md gives the rules\n";
}

// The check's output on the clean tree with `files` on top (tracked, as in a checkout).
Command check(const Files& files) {
  TempDir root("qx-layers");
  Files tree = kCleanTree;
  tree[".clang-format"] = read_file(QX_SOURCE_DIR "/.clang-format");
  for (const auto& [path, text] : files) tree[path] = text;
  for (const auto& [path, text] : tree) {
    std::filesystem::create_directories(
        std::filesystem::path(root.path() + "/" + path).parent_path());
    std::ofstream(root.path() + "/" + path) << text;
  }
  const std::string dir = shell_quote(root.path());
  Command git = run_shell("git -C " + dir + " init -q && git -C " + dir + " add -A");
  EXPECT_EQ(git.status, 0) << git.output;
  return run_shell("python3 " QX_SOURCE_DIR "/tools/check_layers.py " + dir);
}

TEST(CheckLayersTest, EachBrokenRuleIsNamedWithItsFileAndLine) {
  const std::string accepted =
      "# Notes\n## Accepted includes\n| file | includes | why |\n|---|---|---|\n"
      "| `sim/uart.cc` | `station/log.h` | a reason |\n";
  const Case cases[] = {
      {"the clean tree passes silently", {}, ""},
      {"station code includes a model",
       {{"camera/at200.cc", "// at200\n#include \"sim/uart.h\"\n"}},
       "camera/at200.cc:2: camera/ may not include sim/uart.h\n"},
      {"station code includes a test fixture",
       {{"afb/link.h", "#pragma once\n#include \"tests/fixture.h\"\n"}},
       "afb/link.h:2: afb/ may not include tests/fixture.h\n"},
      {"station code reaches the whole machine",
       {{"image/ems.cc", "#include \"platform/machine.h\"\n"}},
       "image/ems.cc:1: image/ may not include platform/machine.h\n"},
      {"platform includes station code",
       {{"platform/dos.cc", "#include \"platform/dos.h\"\n#include \"interp/report.h\"\n"}},
       "platform/dos.cc:2: platform/ may not include interp/report.h\n"},
      {"the ephemeris includes the platform",
       {{"astro/sun.cc", "#include \"platform/dos.h\"\n"}},
       "astro/sun.cc:1: astro/ may not include platform/dos.h\n"},
      {"a model includes station code",
       {{"sim/uart.cc", "#include \"sim/uart.h\"\n#include \"station/log.h\"\n"}},
       "sim/uart.cc:2: sim/ may not include station/log.h\n"},
      {"an accepted include passes",
       {{"sim/uart.cc", "#include \"station/log.h\"\n"}, {"docs/architecture.md", accepted}},
       ""},
      {"an accepted include that no longer happens",
       {{"docs/architecture.md", accepted}},
       "docs/architecture.md: accepted include of station/log.h by sim/uart.cc no longer "
       "happens: remove its entry\n"},
      {"tests and programs may include anything; station code the ephemeris",
       {{"station/log_test.cc", "#include \"sim/uart.h\"\n#include \"tests/fixture.h\"\n"},
        {"interp/qx_main.cc", "#include \"sim/uart.h\"\n"},
        {"qxfile/tool.cc", "#include \"sim/uart.h\"\n"},
        {"fuzz/harness.cc", "#include \"platform/machine.h\"\n"},
        {"camera/sky.cc", "#include \"astro/sun.h\"\n"}},
       ""},
      {"a cycle of three components",
       {{"interp/report.cc", "#include \"interp/report.h\"\n#include \"display/mode.h\"\n"},
        {"display/mode.h", "#pragma once\n"},
        {"display/mode.cc", "#include \"display/mode.h\"\n\n#include \"station/log.h\"\n"}},
       "component cycle: display/mode -> station/log -> interp/report -> display/mode\n"
       "display/mode.cc:3: display/mode includes station/log.h\n"
       "station/log.cc:2: station/log includes interp/report.h\n"
       "interp/report.cc:2: interp/report includes display/mode.h\n"},
      {"a file the style would change",
       {{"image/ems.h", "#pragma once\nint  pages;\n"}},
       "image/ems.h:2:4: error: code should be clang-formatted [-Wclang-format-violations]\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Command result = check(c.files);
    int faults = 0;
    for (char ch : c.faults) faults += ch == '\n';
    EXPECT_EQ(result.status, c.faults.empty() ? 0 : 1);
    EXPECT_EQ(result.output, c.faults.empty() ? "" : c.faults + summary(faults));
  }
}

}  // namespace
}  // namespace qx_test
