// Loading image files raw and compressed, the messages for damaged ones, and finding the
// station's files in directories.
#include "qxfile/station_file.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "image/lzw_codec.h"
#include "tests/station_image_files.h"
#include "tests/temp_dir.h"

namespace qxfile {
namespace {

namespace fs = std::filesystem;

// Exercises loading, directory search and whole-file writing on real files in a temporary
// directory that each test gets afresh. The images come from one sample specification, written
// raw, compressed, or deliberately damaged. Loading is checked by comparing the two forms with
// each other, and failures by their message text, which makes the wording part of what is tested.
class StationFileTest : public ::testing::Test {
 protected:
  std::string path(const std::string& name) const { return (dir_ / name).string(); }
  qx_test::TempDir temp_{"qxfile-station-file"};
  // Members are initialised in declaration order, so temp_ has to stay above this one.
  fs::path dir_ = temp_.path();
};

TEST_F(StationFileTest, RawAndCompressedFormsLoadTheSameImage) {
  qx_test::ImageSpec spec = qx_test::auroral_image();
  std::vector<uint8_t> raw = qx_test::raw_image_file(spec);
  std::vector<uint8_t> packed = image::lzw_compress(raw);
  // The form is told by content, so a compressed file under any name is read too.
  for (const char* name : {"N1502030.000", "copy.bin"}) qx_test::write_bytes(path(name), packed);
  qx_test::write_bytes(path("A1502030.000"), raw);
  LoadResult plain = load_image_file(path("A1502030.000"));
  // Stops the test here on failure, because the lines below dereference `loaded`.
  ASSERT_TRUE(plain.loaded) << plain.error;
  EXPECT_FALSE(plain.loaded->compressed);
  EXPECT_EQ(plain.loaded->file_bytes, raw.size());
  for (const char* name : {"N1502030.000", "copy.bin"}) {
    LoadResult r = load_image_file(path(name));
    ASSERT_TRUE(r.loaded) << name << ": " << r.error;
    EXPECT_TRUE(r.loaded->compressed);
    EXPECT_EQ(r.loaded->file_bytes, packed.size());
    // The raw load is the reference, so both names must give its pixels exactly.
    EXPECT_EQ(r.loaded->image.pixels, plain.loaded->image.pixels);
  }
}

TEST_F(StationFileTest, DamagedFilesSayWhatIsWrong) {
  std::vector<uint8_t> raw = qx_test::raw_image_file(qx_test::auroral_image());
  std::vector<uint8_t> packed = image::lzw_compress(raw);
  std::vector<uint8_t> cut(packed.begin(), packed.begin() + packed.size() / 2);
  // One page of 16384 bytes is missing: 131584 - 16384 = 115200, the size in the expected message.
  std::vector<uint8_t> short_raw(raw.begin(), raw.end() - 16384);
  // These bytes compress and expand without error but hold no valid header, so the refusal comes
  // from the parsing after the expansion.
  std::vector<uint8_t> not_image = image::lzw_compress(std::vector<uint8_t>(1000, 7));
  struct Case {
    const char* name;
    std::vector<uint8_t> bytes;
    const char* message;
  };
  // The names choose the path taken: N names are reported as LZW data, the A name is never
  // expanded, and junk.dat is tried as both.
  const Case cases[] = {
      {"N1502030.001", cut, "damaged LZW data: "},
      {"A1502030.001", short_raw, "size 115200 bytes does not match its header's 2x2 binning"},
      {"N1502030.002", not_image, "expanded stream is not a station image: "},
      {"junk.dat", std::vector<uint8_t>(600, 0xFF), "not a station image ("},
  };
  for (const Case& c : cases) {
    qx_test::write_bytes(path(c.name), c.bytes);
    LoadResult r = load_image_file(path(c.name));
    EXPECT_FALSE(r.loaded) << c.name;
    // Position 0 means the message must begin with this text; what follows may vary.
    EXPECT_EQ(r.error.find(c.message), 0u) << c.name << ": " << r.error;
  }
  LoadResult missing = load_image_file(path("A1502030.404"));
  EXPECT_EQ(missing.error, "cannot open: No such file or directory");
}

TEST_F(StationFileTest, DirectoriesGiveTheirStationFilesInOrder) {
  qx_test::ImageSpec spec = qx_test::auroral_image();
  // The later image is written first, so order of creation cannot pass for sorted order.
  std::string second = qx_test::write_station_image(dir_.string(), spec, 1, true);
  std::string first = qx_test::write_station_image(dir_.string(), spec, 0, false);
  spec.misc.filter_wheel = 0;
  std::string other_filter = qx_test::write_station_image(dir_.string(), spec, 0, false);
  // Lies among the images but lacks their name pattern, so the search must leave it out.
  qx_test::write_bytes(path("AURORAL/CAM0/FILT2/keogram.png"), {1, 2, 3});
  qx_test::write_bytes(path("notes.txt"), {1});
  std::vector<PathError> errors;
  std::vector<std::string> files =
      expand_inputs({path("notes.txt"), dir_.string(), path("nowhere")}, &errors);
  // notes.txt appears once, for being named itself and not for lying in the directory. The path
  // that does not exist comes through without an error.
  EXPECT_EQ(files, (std::vector<std::string>{path("notes.txt"), other_filter, first, second,
                                             path("nowhere")}));
  EXPECT_TRUE(errors.empty());
}

TEST_F(StationFileTest, WholeFilesAreReplacedWholeOrNotAtAll) {
  std::string error;
  ASSERT_TRUE(write_whole_file(path("out"), std::vector<uint8_t>{1, 2, 3}, &error)) << error;
  EXPECT_EQ(qx_test::read_bytes(path("out")), (std::vector<uint8_t>{1, 2, 3}));
  // The new content is shorter, so any bytes left from the first write would show.
  ASSERT_TRUE(write_whole_file(path("out"), std::vector<uint8_t>{4}, &error)) << error;
  EXPECT_EQ(qx_test::read_bytes(path("out")), (std::vector<uint8_t>{4}));
  EXPECT_FALSE(write_whole_file(path("no/such/dir/out"), std::vector<uint8_t>{1}, &error));
  EXPECT_EQ(error, "cannot create " + path("no/such/dir/out") + ": No such file or directory");
  // Gathers names with a leading dot, which would be temporary files left behind by the writes
  // above.
  std::vector<std::string> left;
  for (const auto& entry : fs::directory_iterator(dir_))
    if (entry.path().filename().string().starts_with(".")) left.push_back(entry.path());
  // The message is built only on failure, so front() is not called on an empty list.
  EXPECT_TRUE(left.empty()) << "a temporary file is left: " << left.front();
}

}  // namespace
}  // namespace qxfile
