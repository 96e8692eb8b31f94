// Output files: nothing under the name until the file is whole, a file already there kept
// or replaced as asked, and nothing left behind by a step that fails or gives up.
#include "qxfile/stream_files.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/station_image_files.h"
#include "tests/temp_dir.h"

namespace qxfile {
namespace {

namespace fs = std::filesystem;

std::vector<std::string> names_in(const std::string& dir) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(dir)) names.push_back(entry.path().filename());
  std::sort(names.begin(), names.end());
  return names;
}

TEST(OutputFileTest, TheNameComesWithTheWholeFile) {
  qx_test::TempDir temp("qxfile-output");
  const std::string dir = temp.path(), path = dir + "/out";
  const std::vector<uint8_t> bytes(300000, 7);
  struct Case {
    const char* name;
    bool there_before;  // a file "old" already has the name
    bool replace;
    bool commit;
    std::string error;      // of the commit
    bool ours_at_the_name;  // the new bytes are there afterwards
  };
  const Case cases[] = {
      {"new", false, false, true, "", true},
      {"kept", true, false, true, path + " already exists; not replaced (--force replaces it)",
       false},
      {"replaced", true, true, true, "", true},
      {"given up", false, false, false, "", false},
      {"given up beside an old one", true, true, false, "", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove_all(dir);
    fs::create_directories(dir);
    if (c.there_before) qx_test::write_bytes(path, {'o', 'l', 'd'});
    const std::vector<std::string> before = names_in(dir);
    {
      OutputFile out;
      std::string error;
      ASSERT_TRUE(out.open(path, &error)) << error;
      ASSERT_TRUE(out.write(bytes, &error)) << error;
      // Nothing new under any name that does not begin with a dot while the file is written.
      for (const std::string& name : names_in(dir))
        EXPECT_TRUE(name[0] == '.' || std::count(before.begin(), before.end(), name)) << name;
      if (c.commit) {
        EXPECT_EQ(out.commit(c.replace, &error), c.error.empty());
        EXPECT_EQ(error, c.error);
      }
    }
    EXPECT_EQ(names_in(dir), c.there_before || c.ours_at_the_name ? std::vector<std::string>{"out"}
                                                                  : std::vector<std::string>{});
    if (c.ours_at_the_name) {
      EXPECT_TRUE(qx_test::read_bytes(path) == bytes);
    } else if (c.there_before) {
      EXPECT_EQ(qx_test::read_bytes(path), (std::vector<uint8_t>{'o', 'l', 'd'}));
    }
  }
  OutputFile nowhere;
  std::string error;
  EXPECT_FALSE(nowhere.open(dir + "/none/out", &error));
  EXPECT_EQ(error, "cannot create " + dir + "/none/out: No such file or directory");
}

}  // namespace
}  // namespace qxfile
