// The LZW commands on files: output names and places, round trips, refusals.
#include "qxfile/lzw_files.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "image/lzw_codec.h"
#include "tests/station_image_files.h"
#include "tests/temp_dir.h"

namespace qxfile {
namespace {

namespace fs = std::filesystem;

// Checks the naming rules on a table of paths, then runs real files through lzw_file in a
// temporary directory. The table needs just one real directory, because its other paths are judged
// by their text; the second test compresses, expands and compares bytes, then reuses the same
// files for the failures.
TEST(LzwFilesTest, OutputPathsFollowTheStationsNames) {
  qx_test::TempDir temp("qxfile-lzw-names");
  const fs::path dir = temp.path();
  fs::create_directories(dir / "out");
  std::string out_dir = (dir / "out").string();
  struct Case {
    const char* input;
    std::string out;
    bool several;
    LzwDirection direction;
    std::string expected;  // empty: refused
  };
  // Letters move by 13: A to N when compressing, s back to f when expanding. The last row is
  // refused though no such file need exist, as the two paths are equal.
  const Case cases[] = {
      {"d/A1513030.007", "", false, LzwDirection::kCompress, "d/N1513030.007"},
      {"d/N1513030.007", "", false, LzwDirection::kExpand, "d/A1513030.007"},
      {"d/s0100000.000", "", false, LzwDirection::kExpand, "d/f0100000.000"},
      {"d/notes.txt", "", false, LzwDirection::kCompress, "d/notes.txt.lzw"},
      {"d/notes.txt.lzw", "", false, LzwDirection::kExpand, "d/notes.txt"},
      {"d/N1513030.007", "", false, LzwDirection::kCompress, "d/N1513030.007.lzw"},
      {"d/notes.txt", "", false, LzwDirection::kExpand, ""},
      {"d/A1513030.007", "", false, LzwDirection::kExpand, ""},
      {"d/N1513030.007", "x/image.raw", false, LzwDirection::kExpand, "x/image.raw"},
      {"d/N1513030.007", out_dir, false, LzwDirection::kExpand, out_dir + "/A1513030.007"},
      {"d/N1513030.007", "new", true, LzwDirection::kExpand, "new/A1513030.007"},
      {"d/A1513030.007", "d/A1513030.007", false, LzwDirection::kExpand, ""},
  };
  for (const Case& c : cases) {
    std::string error;
    std::optional<std::string> out =
        lzw_output_path(c.input, c.out, c.several, c.direction, &error);
    EXPECT_EQ(out.value_or(""), c.expected) << c.input << " -o " << c.out;
    // An error must be set exactly when the path is refused.
    EXPECT_EQ(error.empty(), !c.expected.empty()) << c.input << ": " << error;
  }
}

TEST(LzwFilesTest, FilesGoThereAndBackByteForByte) {
  qx_test::TempDir temp("qxfile-lzw-files");
  const fs::path dir = temp.path();
  std::vector<uint8_t> raw = qx_test::raw_image_file(qx_test::auroral_image());
  std::string a = (dir / "A1502030.000").string(), n = (dir / "N1502030.000").string();
  std::string back = (dir / "back").string();
  qx_test::write_bytes(a, raw);
  StepResult packed = lzw_file(a, n, LzwDirection::kCompress, false);
  ASSERT_EQ(packed.error, "");
  // The streamed file must equal what lzw_compress makes of the whole buffer. At 131584 bytes the
  // input is below the 4194304 where overlapping starts, so this covers the path without it.
  EXPECT_EQ(qx_test::read_bytes(n), image::lzw_compress(raw));  // the station's stream
  EXPECT_NE(packed.output.find("131584 -> "), std::string::npos) << packed.output;
  ASSERT_EQ(lzw_file(n, back, LzwDirection::kExpand, false).error, "");
  EXPECT_EQ(qx_test::read_bytes(back), raw);

  // A damaged stream leaves no output behind, nor does a missing input.
  std::vector<uint8_t> stream = qx_test::read_bytes(n);
  stream.resize(stream.size() / 3);
  qx_test::write_bytes(n, stream);
  // The round trip made this file; left in place, it would be refused as existing before any
  // decoding, and the last check would fail.
  fs::remove(back);
  // Position 0 means that the message starts with these words.
  EXPECT_EQ(lzw_file(n, back, LzwDirection::kExpand, false).error.find("damaged LZW data: "), 0u);
  EXPECT_EQ(lzw_file((dir / "none").string(), back, LzwDirection::kCompress, false).error,
            "cannot open: No such file or directory");
  EXPECT_FALSE(fs::exists(back));
}

}  // namespace
}  // namespace qxfile
