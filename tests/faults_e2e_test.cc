// Faults through the real qx, one at a time, in the middle of an observing session: a
// failing write, a full disk, a failing commit or rename of each file the station
// writes; EMS page mappings that fail; a controller that stops in the middle of a
// readout; auxiliary boards that go silent, answer late or answer garbage. Each gives
// its message, the station goes on (or makes its specified exit), and every file
// written before the fault is still there, unchanged and whole.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>

#include "tests/param_names.h"
#include "tests/site_fixture.h"

namespace qx_test {
namespace {

// Both cameras take an image; sampling and status lines run for two minutes.
constexpr const char* kFirstPart =
    "sel 0 type 1 scale 1000 sfw 2 expose 1 rd wthd sel 1 type 1 scale 1000 sfw 1 expose 1 rd "
    "wthd sleep 130 print 101\r";
// Camera 1 compresses its next image, unbinned (so that its code stream is written in
// several pieces); camera 0 takes two, two minutes apart.
constexpr const char* kSecondPart =
    "sel 1 compress 1 sel 1 sb 1 pb 1 expose 1 rd wthd sel 0 expose 1 rd wthd sleep 130 sel 0 "
    "expose 1 rd wthd print 202\r";

struct Fault {
  const char* settings;
  const char* message;
  bool ends_program;  // the specified exit of the compressor
};

// Counts that place each fault in the second part: the first part writes 2 images (9
// writes each), 2 quick-look lines (the file is opened once at start-up, then twice a
// line: to append and to look at its end), 4 temperature records, 4 data-file records
// and about 300 command-log lines, has its boards answer about 130 commands, and maps
// 38 EMS pages (9 per readout, 8 per image file, 2 per quick-look line); camera 1's
// unbinned image then maps 33 pages for its readout and 32 for its file.
const Fault kFaults[] = {
    {"disk.fail.f = A1502001.001 1 eio open", "Unable to open output file", false},
    {"disk.fail.f = A1502001.001 1 enospc", "Unable to write file header (disk full ?)", false},
    {"disk.fail.f = A1502001.001 3 eio", "Unable to write file data (disk full ?)", false},
    {"disk.fail.f = A1502001.001 4 partial", "Unable to write file data (disk full ?)", false},
    {"disk.fail.f = A1502001.001 1 eio commit", "Unable to write file data (disk full ?)", false},
    {"disk.fail.f = N1511001.001 1 partial", "Fatal error: Fatal error in OutputBit!", true},
    {"disk.fail.f = N1511001.001 1 eio commit", "Fatal error: Fatal error in CloseBitFile!", true},
    {"disk.fail.f = N1511001.001 1 eio open", "Fatal error: Error opening", true},
    {"disk.fail.f = QLOOK.15 3 partial", "Could not write quick look file.", false},
    {"disk.fail.f = QLOOK.15 6 eio open", "Could not open quick look file.", false},
    {"disk.fail.f = QX_DATA.DAT 5 enospc", "QX_DATA.DAT. (disk full ?)", false},
    {"disk.fail.f = QX_DATA.DAT 5 eio commit", "QX_DATA.DAT. (disk full ?)", false},
    {"disk.fail.f = QX_DATA.DAT 5 eio rename", "QX_DATA.DAT. (disk full ?)", false},
    {"disk.fail.f = QX_TEMP.LOG 5 partial", "ERROR: Unable to write temperature log", false},
    {"disk.fail.f = QX_TEMP.LOG 5 eio", "ERROR: Unable to write temperature log", false},
    {"disk.fail.f = QX_CMND.LOG 400 partial", "ERROR: Unable to write command log (disk full ?)",
     false},
    {"ems.fail_map = 40", "An EMS page could not be mapped during the readout of controller 230",
     false},
    {"ems.fail_map = 80", "Could not map EMS page 8; file data incomplete.", false},
    {"ems.fail_map = 104", "Could not map EMS page; no quick look line.", false},
    {"at200.1.readout_stops = 100000",
     "Controller 230 stopped sending data in the middle of the readout; no image read.", false},
    {"afb.0.silent_after = 150", "(com_rcv) COM1 timeout.", false},
    {"afb.1.late = 1", "(com_rcv) COM2 timeout.", false},
    {"afb.0.reply.0x22 = 0x55", "ERROR: Filter Wheel Not Set to the Correct Position.", false},
};

class FaultProgramTest : public SiteTest, public testing::WithParamInterface<Fault> {};

TEST_P(FaultProgramTest, GivesItsMessageGoesOnAndKeepsWhatWasWritten) {
  const Fault& fault = GetParam();
  use_settings(std::string(fault.settings) + "\n");
  PtySession station("qx", {}, env());
  ASSERT_TRUE(station.wait_for("\r\n*"));
  station.type(kFirstPart);
  ASSERT_TRUE(station.wait_for("\r\n101\r\n", 60)) << station.screen();
  const Files before = station_files();
  station.type(kSecondPart);
  if (fault.ends_program) {
    EXPECT_EQ(station.wait_exit(60), 255) << station.screen();
  } else {
    ASSERT_TRUE(station.wait_for("\r\n202\r\n", 60)) << station.screen();
  }
  EXPECT_THAT(station.screen(), testing::HasSubstr(fault.message));
  const Files after = station_files();
  expect_kept(before, after);
  expect_whole(after);
  if (fault.ends_program) {
    // The image that was being compressed stays whole beside the partial copy.
    EXPECT_EQ(after.at("IMAGES/AURORAL/CAM1/FILT1/A1511001.001").size(), 524800u);
  } else {
    // The station went on: camera 0 has a whole image more than before.
    auto whole_images = [](const Files& files) {
      return std::count_if(files.begin(), files.end(), [](const auto& file) {
        return file.first.rfind("IMAGES/AURORAL/CAM0/", 0) == 0 && file.second.size() == 131584;
      });
    };
    EXPECT_GT(whole_images(after), whole_images(before));
  }
}

// A failing case shows the fault's settings line, not the bytes of its record.
void PrintTo(const Fault& fault, std::ostream* os) { *os << fault.settings; }

INSTANTIATE_TEST_SUITE_P(Faults, FaultProgramTest, testing::ValuesIn(kFaults),
                         CaseNamedBy<&Fault::settings>());

}  // namespace
}  // namespace qx_test
