// Events from two status documents: new images per camera, alarms that start and end;
// the station's name for topics.
#include "qxweb/status_events.h"

#include <gtest/gtest.h>

namespace qxweb {
namespace {

using nlohmann::json;

// Builds small status documents with two cameras, the second without an image, and checks the
// events between pairs of them as well as the name made from the location. The image and the
// alarms are the parts a test varies, so an event can be traced to one of them.
json document(const json& image0, const json& alarms) {
  return {{"format", "qx-status"},
          {"station", {{"location", "north ridge"}}},
          {"cameras", {{{"last_image", image0}}, {{"last_image", nullptr}}}},
          {"alarms", alarms}};
}

const json kImageA = {{"file", "AURORAL/CAM0/FILT2/A1502030.000"}};
const json kImageB = {{"file", "AURORAL/CAM0/FILT2/A1502030.001"}};
const json kDisk = {{"kind", "disk_low"}, {"camera", nullptr}, {"since", "2026-03-15T21:40:00Z"}};
const json kBoard = {{"kind", "board_silent"}, {"camera", 1}, {"since", "2026-03-15T21:41:00Z"}};

TEST(StatusEventsTest, FirstDocumentStartsItsAlarmsOnly) {
  // The document does have an image, so the empty list shows that a null predecessor suppresses
  // it.
  const StatusEvents e = events_between(nullptr, document(kImageA, json::array({kDisk})));
  EXPECT_TRUE(e.images.empty());
  ASSERT_EQ(e.alarms.size(), 1u);
  EXPECT_EQ(e.alarms[0]["event"], "start");
  EXPECT_EQ(e.alarms[0]["kind"], "disk_low");
}

TEST(StatusEventsTest, NewImagesAndAlarmsThatStartOrEnd) {
  const StatusEvents same = events_between(document(kImageA, json::array({kDisk})),
                                           document(kImageA, json::array({kDisk})));
  EXPECT_TRUE(same.images.empty());
  EXPECT_TRUE(same.alarms.empty());

  // Image and alarm change in one step: the disk alarm is gone and the board alarm is there, which
  // gives one end and one start.
  const StatusEvents e = events_between(document(kImageA, json::array({kDisk})),
                                        document(kImageB, json::array({kBoard})));
  ASSERT_EQ(e.images.size(), 1u);
  EXPECT_EQ(e.images[0]["camera"], 0);
  EXPECT_EQ(e.images[0]["file"], kImageB["file"]);
  ASSERT_EQ(e.alarms.size(), 2u);
  // Starts are listed before ends, and the indices here rely on that order.
  EXPECT_EQ(e.alarms[0]["event"], "start");
  EXPECT_EQ(e.alarms[0]["kind"], "board_silent");
  EXPECT_EQ(e.alarms[1]["event"], "end");
  EXPECT_EQ(e.alarms[1]["kind"], "disk_low");

  // The same kind started again later is another alarm.
  json again = kDisk;
  again["since"] = "2026-03-15T22:00:00Z";
  // Only `since` differs, yet the alarm's identity includes it: the old one ends and the new one
  // starts, hence 2.
  EXPECT_EQ(events_between(document(kImageB, json::array({kDisk})),
                           document(kImageB, json::array({again})))
                .alarms.size(),
            2u);
}

TEST(StatusEventsTest, StationNameForTopics) {
  EXPECT_EQ(station_name(document(nullptr, json::array()), "host"), "north-ridge");
  // Covers leading, repeated and trailing separators as well as capitals in one text.
  EXPECT_EQ(station_name({{"station", {{"location", " Kiruna / #1 +E "}}}}, "host"), "kiruna-1-e");
  EXPECT_EQ(station_name({{"station", {{"location", "///"}}}}, "host"), "host");
  // A status that is null has no location to read, so the fallback is used.
  EXPECT_EQ(station_name(nullptr, "host"), "host");
}

}  // namespace
}  // namespace qxweb
