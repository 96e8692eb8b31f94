// The station's status file through the real qx and qxb: where it goes, that it follows
// each image and the status interval, that each alarm starts (with its time) and ends,
// and that a status file that cannot be written costs the station nothing but one line
// in the command log when writes start failing and one when they work again.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <nlohmann/json.hpp>

#include "tests/param_names.h"
#include "tests/site_fixture.h"

namespace qx_test {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using testing::HasSubstr;
using testing::Not;

class StatusFileTest : public SiteTest {
 protected:
  json status(const std::string& relative = "LOG/QX_STATUS.JSON") {
    json document = json::parse(read_file(scratch() + relative), nullptr, false);
    EXPECT_FALSE(document.is_discarded()) << relative << " is not one JSON document";
    return document;
  }
  // Adds startup-file lines to the demo night's.
  void add_startup(const std::string& lines) {
    write_file("FILES/QX_START.DAT", read_file(scratch() + "FILES/QX_START.DAT") + lines);
  }
  static std::vector<std::string> alarm_kinds(const json& document) {
    std::vector<std::string> kinds;
    for (const json& alarm : document["alarms"]) kinds.push_back(alarm["kind"]);
    return kinds;
  }
};

TEST_F(StatusFileTest, FollowsEveryImageAndTheStatusInterval) {
  PtySession station("qx", {}, env());
  ASSERT_TRUE(station.wait_for("\r\n*"));
  station.type("sel 0 type 1 scale 1000 sfw 2 expose 1 rd wthd print 101\r");
  ASSERT_TRUE(station.wait_for("\r\n101\r\n", 60)) << station.screen();
  json first = status();
  EXPECT_EQ(first["format"], "qx-status");
  EXPECT_EQ(first["version"], 1);
  EXPECT_EQ(first["program"], "qx");
  EXPECT_EQ(first["state"], "running");
  EXPECT_EQ(first["station"]["location"], "north ridge");
  EXPECT_DOUBLE_EQ(first["site"]["latitude"], 69.65);
  EXPECT_LT(first["sun"]["altitude"], -12);  // 21:30 UT in March, north of the Arctic circle
  const json& image = first["cameras"][0]["last_image"];
  ASSERT_TRUE(image.is_object()) << first.dump(1);
  EXPECT_TRUE(fs::exists(scratch() + "IMAGES/" + image["file"].get<std::string>()));
  EXPECT_EQ(image["type"], "auroral");
  EXPECT_EQ(image["filter"], 2);
  EXPECT_DOUBLE_EQ(image["exposure"], 1);
  // The centre mean is the quick-look line's.
  const std::string quick_look = read_file(scratch() + "LOG/QLOOK.15");
  EXPECT_THAT(quick_look, HasSubstr(" " + std::to_string(image["centre_mean"].get<int>()) + "\n"));
  EXPECT_EQ(first["cameras"][0]["controller"]["last_readout"], "image");
  EXPECT_TRUE(first["cameras"][1]["last_image"].is_null());

  // Camera 1's compressed image: the file named is the compressed one.
  station.type("sel 1 compress 1 sel 1 type 1 scale 1000 sfw 1 expose 1 rd wthd print 102\r");
  ASSERT_TRUE(station.wait_for("\r\n102\r\n", 60)) << station.screen();
  json second = status();
  const std::string compressed = second["cameras"][1]["last_image"]["file"];
  EXPECT_EQ(fs::path(compressed).filename().string()[0], 'N');
  EXPECT_TRUE(fs::exists(scratch() + "IMAGES/" + compressed)) << compressed;
  EXPECT_EQ(second["cameras"][0]["last_image"], image);

  // At the status interval: sampled temperatures and their interval's range, the board
  // link's last answer, and the time moving on.
  station.type("sleep 130 print 103\r");
  ASSERT_TRUE(station.wait_for("\r\n103\r\n", 60)) << station.screen();
  json later = status();
  EXPECT_GT(later["written"].get<std::string>(), second["written"].get<std::string>());
  for (const json& camera : later["cameras"]) {
    const json& ccd = camera["temperatures"]["ccd"];
    EXPECT_TRUE(ccd["current"].is_number()) << camera.dump(1);
    EXPECT_GE(ccd["samples"], 1);
    EXPECT_LE(ccd["min"].get<double>(), ccd["max"].get<double>());
    EXPECT_NEAR(camera["supplies"]["plus5"].get<double>(), 5, 0.3);
    EXPECT_TRUE(camera["board"]["last_answer"].is_string());
    EXPECT_EQ(camera["board"]["silent_in_row"], 0);
  }
  EXPECT_TRUE(later["alarms"].empty()) << later["alarms"].dump(1);

  station.type("stop\r");
  EXPECT_EQ(station.wait_exit(30), 255);
  EXPECT_EQ(status()["state"], "stopped");
  // No word of it on the console or in the command log.
  EXPECT_THAT(station.screen(), Not(HasSubstr("QX_STATUS")));
  EXPECT_THAT(read_file(scratch() + "LOG/QX_CMND.LOG"), Not(HasSubstr("QX_STATUS")));
}

struct AlarmCase {
  const char* name;
  const char* settings;  // QX_SIM lines
  const char* startup;   // startup-file lines added
  const char* line;      // typed after start-up
  const char* kind;
  int camera;  // -1: the whole station
};

// Each case starts its alarm within the first minutes and keeps it on.
const AlarmCase kAlarms[] = {
    {"silent board", "afb.0.silent = 1\n", "", "sleep 30", "board_silent", 0},
    {"readout stops", "at200.1.readout_stops = 1000\n", "", "sel 1 expose 1 rd sleep 5",
     "readout_failed", 1},
    {"warm CCD", "", "-alarm_ccd -35 1\n", "sleep 130", "ccd_warm", 0},
    {"full disk", "disk.mb = 50/1000\n", "", "sleep 130", "disk_low", -1},
    {"no images at night", "", "-alarm_images 2 -12\n", "sleep 200", "no_images", -1},
    {"temperature log", "disk.fail.t = QX_TEMP.LOG 1 enospc\n", "", "sleep 5", "log_unwritable",
     -1},
};

class StatusAlarmTest : public StatusFileTest, public testing::WithParamInterface<AlarmCase> {};

TEST_P(StatusAlarmTest, StartsWithItsTimeAndStaysOn) {
  const AlarmCase& c = GetParam();
  use_settings(c.settings);
  add_startup(c.startup);
  PtySession station("qx", {}, env());
  ASSERT_TRUE(station.wait_for("\r\n*"));
  station.type(std::string(c.line) + " print 101\r");
  ASSERT_TRUE(station.wait_for("\r\n101\r\n", 60)) << station.screen();
  const json document = status();
  const json* found = nullptr;
  for (const json& alarm : document["alarms"])
    if (!found && alarm["kind"] == c.kind) found = &alarm;
  ASSERT_NE(found, nullptr) << document["alarms"].dump(1);
  if (c.camera >= 0) {
    EXPECT_EQ((*found)["camera"], c.camera);
  }
  EXPECT_GE((*found)["since"].get<std::string>(), document["started"].get<std::string>());
  EXPECT_LE((*found)["since"].get<std::string>(), document["written"].get<std::string>());
  EXPECT_FALSE((*found)["text"].get<std::string>().empty());
  station.type("stop\r");
  EXPECT_EQ(station.wait_exit(30), 255);
}

void PrintTo(const AlarmCase& c, std::ostream* os) { *os << c.name; }

INSTANTIATE_TEST_SUITE_P(Alarms, StatusAlarmTest, testing::ValuesIn(kAlarms),
                         CaseNamedBy<&AlarmCase::name>());

TEST_F(StatusFileTest, NoImagesAlarmEndsWithTheNextImage) {
  add_startup("-alarm_images 2 -12\n");
  PtySession station("qx", {}, env());
  ASSERT_TRUE(station.wait_for("\r\n*"));
  station.type("sleep 200 print 101\r");
  ASSERT_TRUE(station.wait_for("\r\n101\r\n", 60)) << station.screen();
  EXPECT_THAT(alarm_kinds(status()), testing::ElementsAre("no_images"));
  station.type("sel 0 type 1 scale 1000 expose 1 rd wthd print 102\r");
  ASSERT_TRUE(station.wait_for("\r\n102\r\n", 60)) << station.screen();
  EXPECT_TRUE(status()["alarms"].empty());
  station.type("stop\r");
  EXPECT_EQ(station.wait_exit(30), 255);
}

// A status file that cannot be written: the images go on, the console says nothing, and
// the command log has one line when the writes start failing and one when they work again.
TEST_F(StatusFileTest, FailingWritesCostOneLineEachWay) {
  use_settings("disk.fail.s = QX_STATUS.JSON 2 eio\n");
  PtySession station("qx", {}, env());
  ASSERT_TRUE(station.wait_for("\r\n*"));
  station.type(
      "sel 0 type 1 scale 1000 expose 1 rd wthd expose 1 rd wthd expose 1 rd wthd print 101\r");
  ASSERT_TRUE(station.wait_for("\r\n101\r\n", 60)) << station.screen();
  station.type("stop\r");
  EXPECT_EQ(station.wait_exit(30), 255);
  EXPECT_THAT(station.screen(), Not(HasSubstr("Status file")));
  const std::string log = read_file(scratch() + "LOG/QX_CMND.LOG");
  const std::string failed = "Status file " + scratch() + "LOG\\QX_STATUS.JSON not written";
  const std::string again = "Status file " + scratch() + "LOG\\QX_STATUS.JSON written again";
  ASSERT_THAT(log, HasSubstr(failed));
  EXPECT_EQ(log.find(failed), log.rfind(failed));
  ASSERT_THAT(log, HasSubstr(again));
  EXPECT_LT(log.find(failed), log.find(again));
  EXPECT_EQ(log.find(again), log.rfind(again));
  EXPECT_EQ(status()["cameras"][0]["last_image"]["file"], "AURORAL/CAM0/FILT0/A1500001.002");
}

TEST_F(StatusFileTest, DiskFullLeavesTheLastWholeDocument) {
  use_settings("disk.fail.s = QX_STATUS.JSON 3 enospc\n");
  PtySession station("qx", {}, env());
  ASSERT_TRUE(station.wait_for("\r\n*"));
  station.type("sel 0 type 1 scale 1000 expose 1 rd wthd expose 1 rd wthd print 101\r");
  ASSERT_TRUE(station.wait_for("\r\n101\r\n", 60)) << station.screen();
  station.type("stop\r");
  EXPECT_EQ(station.wait_exit(30), 255);
  const json document = status();  // the second write's, whole
  EXPECT_EQ(document["state"], "running");
  EXPECT_TRUE(fs::exists(scratch() + "IMAGES/AURORAL/CAM0/FILT0/A1500001.001"));
  EXPECT_FALSE(fs::exists(scratch() + "LOG/QX_STATUS.JSON.new"));
}

TEST_F(StatusFileTest, QxStatusNamesTheFileAndQxbWritesItToo) {
  write_file("FILES/QX_START.DAT", "-log -location \"South Hut\"\n");  // qxb knows no -qlook
  Environment e = env();
  e.vars["QX_STATUS"] = scratch() + "elsewhere.json";
  const RunResult run = run_piped("qxb", {}, "sel 0 type 1 scale 1000 expose 1 rd wthd\n", e);
  EXPECT_EQ(run.status, 0) << run.out;  // qxb's end of input
  EXPECT_FALSE(fs::exists(scratch() + "LOG/QX_STATUS.JSON"));
  const json document = status("elsewhere.json");
  EXPECT_EQ(document["program"], "qxb");
  EXPECT_EQ(document["station"]["location"], "south hut");
  EXPECT_EQ(document["state"], "stopped");
  EXPECT_TRUE(document["cameras"][0]["last_image"].is_object());
}

}  // namespace
}  // namespace qx_test
