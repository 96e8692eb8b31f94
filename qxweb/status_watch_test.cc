// The status watch: each new document once, with its text; what is no whole status
// document (a torn file, another program's JSON) never replaces the last good one.
#include "qxweb/status_watch.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "tests/temp_dir.h"

namespace qxweb {
namespace {

namespace fs = std::filesystem;
using std::chrono::hours;

// Replaced whole, as the station does it.
void replace(const std::string& path, const std::string& text) {
  std::ofstream(path + ".new") << text;
  fs::rename(path + ".new", path);
}

TEST(StatusWatchTest, EachNewDocumentOnceAndNothingButWholeOnes) {
  qx_test::TempDir scratch;
  const std::string path = scratch.path() + "/QX_STATUS.JSON";
  StatusWatch none(path, hours(1));
  EXPECT_EQ(none.latest().generation, 0u);

  replace(path, R"({"format": "qx-status", "version": 1, "written": "A"})");
  StatusWatch watch(path, hours(1));  // looks once when made; its thread waits an hour
  int calls = 0;
  watch.on_change([&](const StatusSnapshot&) { ++calls; });
  EXPECT_EQ(watch.latest().generation, 1u);
  EXPECT_EQ(watch.latest().document["written"], "A");

  watch.poll();  // unchanged
  for (const char* not_a_status :
       {R"({"format": "qx-status", "wri)", R"({"format": "other"})", "[1, 2, 3]", ""}) {
    replace(path, not_a_status);
    watch.poll();
    EXPECT_EQ(watch.latest().generation, 1u) << not_a_status;
    EXPECT_EQ(watch.latest().document["written"], "A") << not_a_status;
  }
  EXPECT_EQ(calls, 0);

  replace(path, R"({"format": "qx-status", "version": 1, "written": "B"})");
  watch.poll();
  EXPECT_EQ(watch.latest().generation, 2u);
  EXPECT_EQ(watch.latest().text, R"({"format": "qx-status", "version": 1, "written": "B"})");
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(watch.wait_newer(1, std::chrono::milliseconds(0)).generation, 2u);
}

}  // namespace
}  // namespace qxweb
