// qx started without standard input, output or error (a service manager or a shell's
// `>&-` can start it so): its console ends up on nothing, while its images and its
// command log are what they are when every stream is there.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/site_fixture.h"

namespace qx_test {
namespace {

// An image of each camera, with console output and error messages of every kind (board
// replies, print, a status dump, errors) between the readout and the file.
constexpr const char* kScript =
    "sel 0 type 1 scale 1000 sfw 2 expose 1 rd stat print 12345 sel 7 sfw 9 sleep 1 wthd "
    "sel 1 type 1 scale 1000 sfw 2 expose 1 rd stat print 12345 sel 7 sfw 9 sleep 1 wthd\n";

struct Closed {
  const char* name;
  std::vector<int> descriptors;
};

class StandardStreamsTest : public SiteTest {
 protected:
  // A fresh station directory, one run of the script, the files it leaves.
  Files run_without(const std::vector<int>& closed, int* status) {
    for (const char* dir : {"LOG", "IMAGES"}) {
      std::filesystem::remove_all(scratch() + dir);
      std::filesystem::create_directories(scratch() + dir);
    }
    std::filesystem::remove(scratch() + "FILES/QX_DATA.DAT");
    *status = run_piped_closing(closed, "qx", {"-x", "shot"}, "", env(), 30).status;
    return station_files();
  }
};

// The command log up to its end record (whose minute depends on how soon the end of the
// input is seen).
std::string before_end_record(const std::string& log) {
  return log.substr(0, log.find("QX ended"));
}

TEST_F(StandardStreamsTest, ImagesAndTheCommandLogDoNotDependOnWhichStreamsAreOpen) {
  use_settings("disk.mb = 1000/2000\n");  // the status lines' figures, whatever the host has
  write_file("SCRIPTS/shot", kScript);
  int reference_status = 0;
  const Files reference = run_without({}, &reference_status);
  size_t images = 0;
  for (const auto& [path, bytes] : reference) images += is_image(path);
  ASSERT_EQ(images, 2u);
  ASSERT_NE(reference.at("LOG/QX_CMND.LOG").find("sel 1 type 1"), std::string::npos);

  const Closed cases[] = {{"input", {0}}, {"output", {1}}, {"error", {2}}, {"all", {0, 1, 2}}};
  for (const Closed& c : cases) {
    SCOPED_TRACE(c.name);
    int status = 0;
    const Files files = run_without(c.descriptors, &status);
    EXPECT_EQ(status, reference_status);
    for (const auto& [path, bytes] : reference) {
      if (!is_image(path)) continue;
      ASSERT_TRUE(files.count(path)) << path;
      EXPECT_TRUE(files.at(path) == bytes) << path << " differs";
    }
    ASSERT_TRUE(files.count("LOG/QX_CMND.LOG"));
    const std::string log = before_end_record(files.at("LOG/QX_CMND.LOG"));
    const std::string expected = before_end_record(reference.at("LOG/QX_CMND.LOG"));
    EXPECT_TRUE(log == expected) << "command log of " << log.size() << " bytes, not "
                                 << expected.size() << ":\n"
                                 << log.substr(0, 2000);
  }
}

}  // namespace
}  // namespace qx_test
