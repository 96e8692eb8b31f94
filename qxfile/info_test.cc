// The info listing and its JSON: every record field by name, the size check, the
// statistics.
#include "qxfile/info.h"

#include <gtest/gtest.h>

#include "qxfile/record_fields.h"
#include "tests/station_image_files.h"

namespace qxfile {
namespace {

// Builds the loaded image in memory: no file is read, and the path and the 4000 compressed bytes
// are made up, there only to be found again in the output.
LoadedImage loaded(const qx_test::ImageSpec& spec, bool compressed) {
  ParsedImage parsed = parse_station_image(qx_test::raw_image_file(spec));
  return {"AURORAL/CAM0/FILT2/A1502030.000", compressed, compressed ? 4000u : 131584u, 131584u,
          std::move(*parsed.image)};
}

TEST(InfoTest, ListingShowsEveryRecordFieldAndTheChecks) {
  qx_test::ImageSpec spec = qx_test::auroral_image();
  // Half the lines hold 100 and half 300, so the statistics are known exactly: the mean is 200,
  // each pixel lies 100 from it, which makes the standard deviation 100, and the median is the
  // lower of the two middle values, 100.
  spec.pattern = [](int line, int) { return static_cast<uint16_t>(line < 128 ? 100 : 300); };
  std::string text = info_text(loaded(spec, true));
  // The four spaces before the name and the one after it match a field's own row, so a name that
  // is merely part of a longer one does not count.
  for (const Field& f : header_fields({spec.misc, spec.sys, spec.exp}))
    EXPECT_NE(text.find(std::string("    ") + f.name + " "), std::string::npos) << f.name;
  for (const char* line :
       {"  file:   LZW-compressed, 4000 bytes; expands to 131584 bytes, as 2x2 binning gives\n",
        "  image:  256 lines of 256 pixels, 2x2 binning; camera 0, filter 2 \"OI557\"\n",
        "  taken:  Auroral, 30 s, started 2026-03-15T21:30:05.27\n",
        "  pixels: min 100  max 300  mean 200.00  stddev 100.00  median 100\n",
        "    tcf            current -42.3  min -43.0  max -42.0  average -42.5  count 8\n",
        "    exp_type       1  (Auroral)\n", "    speed          2  (200 KHz)\n",
        "    exposure       30  (30 s)\n", "    location       \"Test Station, 69.6 N 19.2 E\"\n",
        "  CAM_SYS\n"})
    EXPECT_NE(text.find(line), std::string::npos) << line << "\nin:\n" << text;
}

TEST(InfoTest, JsonHoldsTheSameInOneLine) {
  std::string json = info_json(loaded(qx_test::auroral_image(), false));
  EXPECT_EQ(json.find('\n'), std::string::npos);
  // The pieces hold several members with their commas, so they pin the order of the keys as well
  // as the values, and the trailing zero of -43.0.
  for (const char* part :
       {R"({"file":"AURORAL/CAM0/FILT2/A1502030.000","compressed":false,"file_bytes":131584,)",
        R"("width":256,"lines":256,"exposure_type":"Auroral","exposure_seconds":30,)",
        R"("date_obs":"2026-03-15T21:30:05.27",)",
        R"("tcf":{"current":-42.3,"min":-43.0,"max":-42.0,"average":-42.5,"count":8})",
        R"("CAM_EXP":{"exposure":30,"gain":0,)", R"("operator":"AB",)"})
    EXPECT_NE(json.find(part), std::string::npos) << part << "\nin:\n" << json;
}

}  // namespace
}  // namespace qxfile
