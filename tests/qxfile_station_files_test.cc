// qxfile on files the station itself wrote through its models: qx exposes, reads out and
// files images (raw, compressed, 1 x 1, 2 x 2 and after bin4x4), and qxfile reads every
// one back: info, LZW both ways, FITS with the same counts, PNG; a keogram of the run.
#include <gtest/gtest.h>

#include <filesystem>

#include "tests/site_fixture.h"
#include "tests/station_files_check.h"

namespace qx_test {
namespace {

class QxfileStationFilesTest : public SiteTest {};

TEST_F(QxfileStationFilesTest, EveryFileTheStationWroteReadsBack) {
  use_settings("");
  // Camera 0 raw at 2 x 2, 1 x 1 and 4 x 4 (bin4x4); camera 1 compressed; then stop.
  write_file("SCRIPTS/files",
             "sel 0 type 1 scale 1000 sfw 1 expose 5 rd wthd\n"
             "sb 1 pb 1 expose 5 rd wthd\n"
             "sb 2 pb 2 expose 5 rd bin4x4 wthd\n"
             "sel 1 compress 1 sel 1 type 3 expose 0 rd wthd type 1 sfw 2 expose 5 rd wthd\n"
             "stop\n");
  Environment e = env();
  e.vars["QX_SCRIPT"] = scratch() + "SCRIPTS";
  PtySession qx("qx", {"-X", "files"}, e);
  ASSERT_EQ(qx.wait_exit(120), 255) << qx.screen();
  EXPECT_EQ(expect_qxfile_round_trips(scratch() + "IMAGES", scratch() + "work/"), 5);

  std::string keogram = scratch() + "keogram.png";
  RunResult k =
      run_piped("qxfile", {"keogram", scratch() + "IMAGES/AURORAL/CAM0/FILT1", "-o", keogram}, "");
  EXPECT_EQ(k.status, 0) << k.err;
  EXPECT_TRUE(std::filesystem::exists(keogram));
}

}  // namespace
}  // namespace qx_test
