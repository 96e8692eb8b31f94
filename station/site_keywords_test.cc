// The site of a startup file read without a station: the same words, prefixes and
// messages as the station's reader, every other keyword passed over.
#include "station/site_keywords.h"

#include <gtest/gtest.h>

namespace station {
namespace {

// Runs startup texts held in memory through site_of_startup_file and checks the record or the
// message that comes out. read_text supplies the two callbacks StartupWords needs, one giving
// characters and one counting the lines shown, and gathers everything in a Read for the tests to
// compare.
struct Read {
  std::optional<SiteRecord> site;
  std::string error;
  int lines_shown = 0;
};

Read read_text(const std::string& text) {
  size_t at = 0;
  Read r;
  // The cast keeps bytes above 127 positive, so none of them can be taken for the -1 that marks
  // the end of the text.
  StartupWords words([&] { return at < text.size() ? static_cast<unsigned char>(text[at++]) : -1; },
                     [&](const std::string&) { ++r.lines_shown; });
  r.site = site_of_startup_file(words, "start.dat", &r.error);
  return r;
}

TEST(SiteOfStartupFileTest, TakesTheSiteAndOffsetAndPassesOverTheRest) {
  struct Case {
    const char* text;
    bool known;
    double latitude, longitude, elevation, utc_offset;
  };
  // The quoted "-site 1 2" is a single word and must not be taken as the keyword. The second case
  // has upper case, a shortened keyword and no elevation; the third shows that -420 counts as a
  // number despite its leading dash.
  const Case cases[] = {
      {"-log\n-location \"-site 1 2\"\n-si 78.148 16.043 520 -utc_offset 1\n", true, 78.148, 16.043,
       520, 1},
      {"-SITE -33.9 -70.5 -interval 5 50\n-U -4.5", true, -33.9, -70.5, 0, -4.5},
      {"-camera 0 1 -filter 2 6300 -lens fish\n-site 31.5 35.4 -420", true, 31.5, 35.4, -420, 0},
      {"-s 1 2 -temperature_log\n", false, 0, 0, 0, 0},  // "-s" is stop
      {"", false, 0, 0, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    Read r = read_text(c.text);
    ASSERT_TRUE(r.site) << r.error;
    EXPECT_EQ(r.site->known, c.known);
    EXPECT_DOUBLE_EQ(r.site->place.latitude, c.latitude);
    EXPECT_DOUBLE_EQ(r.site->place.longitude, c.longitude);
    EXPECT_DOUBLE_EQ(r.site->place.elevation, c.elevation);
    EXPECT_DOUBLE_EQ(r.site->utc_offset, c.utc_offset);
  }
  // Three lines, of which the empty one is not shown, hence 2.
  EXPECT_EQ(read_text("-log\n\n-site 1 2\n").lines_shown, 2) << "lines with words";
}

// Each text breaks one rule: a comma in a number, a value just outside its range, or a file that
// ends before the longitude.
TEST(SiteOfStartupFileTest, BadValuesGiveTheStationsMessages) {
  const std::pair<const char*, const char*> cases[] = {
      {"-site 78,1 16", "ERROR: Decimal value expected, not '78,1', in startup file 'start.dat'\n"},
      {"-site 90.5 16", "ERROR: Latitude must be -90 thru 90\n"},
      {"-site 78 -180.1", "ERROR: Longitude must be -180 thru 180\n"},
      {"-site 78 16 9500", "ERROR: Elevation must be -500 thru 9000 metres\n"},
      {"-site 78", "ERROR: Value expected after '-site' at the end of startup file 'start.dat'\n"},
      {"-utc_offset +15", "ERROR: UTC offset must be -14 thru 14 hours\n"},
  };
  for (const auto& [text, message] : cases) {
    Read r = read_text(text);
    EXPECT_FALSE(r.site) << text;
    EXPECT_EQ(r.error, message);
  }
}

}  // namespace
}  // namespace station
