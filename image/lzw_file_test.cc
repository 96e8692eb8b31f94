// Image-file compression through the real file layer: names, the copy and the removal, the
// log lines and the ratio report, and the fatal ends.
#include "image/lzw_file.h"

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>

#include "image/lzw_codec.h"
#include "interp/interp_state.h"
#include "interp/program.h"
#include "station/command_log.h"
#include "tests/station_fixture.h"
#include "tests/synthetic_sky.h"

namespace image {
namespace {

using Bytes = std::vector<uint8_t>;

// Turns bytes into a string so that streams and file contents can be compared with what read_file
// returns; zero bytes survive because the iterators give the length.
std::string text_of(const Bytes& bytes) { return std::string(bytes.begin(), bytes.end()); }

// A 2 x 2 binned image file's worth of sky data.
Bytes binned_image() {
  // Seed 17 gives the same frame on each call. The tests write the size 131584 out again when they
  // work out the ratio, so the two must change together.
  Bytes frame = qx_test::synthetic_sky_frame(17);
  frame.resize(131584);
  return frame;
}

// The fixed seed matters: the ratio test calls this three times with the same size and needs
// identical bytes, once as the file and twice to work out the expected numbers.
Bytes random_bytes(size_t size) {
  qx_test::SkyRandom rng(3);
  Bytes out(size);
  for (auto& b : out) b = static_cast<uint8_t>(rng.next());
  return out;
}

// The number of CODE_WIDEN codes in the stream of `input`: one "B" mark each.
int widen_count(const Bytes& input) {
  int widens = 0;
  // The sink accepts and drops the bytes, because only the widen callback is of interest here.
  BitWriter bits([](std::span<const uint8_t>) { return true; });
  auto encoder = LzwEncoder::create(bits, [&widens] { ++widens; });
  encoder->write(input);
  return widens;
}

// Each test writes image_, runs the compressor on it and then compares compressed_, the console
// output and the command log with values taken from the in-memory codec or worked out by hand.
class LzwFileTest : public qx_test::StationTest {
 protected:
  void SetUp() override {
    StationTest::SetUp();
    dir_ = scratch() + "AURORAL/CAM1/FILT3/";
    std::filesystem::create_directories(dir_);
    image_ = dir_ + "A1513030.007";
    compressed_ = dir_ + "N1513030.007";
    // A fatal failure in SetUp keeps the test body from running, so no test goes on to compare a
    // log that was never opened.
    ASSERT_TRUE(station::command_log_open(scratch() + "QX_CMND.LOG"));
  }
  // Closes the log before the base class tears down, the reverse of SetUp. In
  // WorksWithoutACommandLog this is the second close, so closing a closed log has to be harmless.
  void TearDown() override {
    station::command_log_close();
    StationTest::TearDown();
  }

  // write_file takes a path relative to scratch(), so this literal must name the same file as
  // image_.
  void write_image(const Bytes& content) {
    write_file("AURORAL/CAM1/FILT3/A1513030.007", text_of(content));
  }
  std::string log() { return qx_test::read_file(scratch() + "QX_CMND.LOG"); }

  // The ratio report as the console shows it.
  static std::string ratio_lines(long in_bytes, long out_bytes, int ratio) {
    char text[200];
    // The report begins with a newline, which ends the row of "B" marks; the ratio test cuts the
    // output at that point.
    std::snprintf(text, sizeof text,
                  "\nInput bytes:  %ld   Output bytes:  %ld\nCompression ratio:  %d%%\n", in_bytes,
                  out_bytes, ratio);
    return text;
  }

  std::string dir_, image_, compressed_;
};

TEST_F(LzwFileTest, WritesTheCompressedCopyAndRemovesTheImage) {
  Bytes image = binned_image();
  write_image(image);
  // The image directory given the DOS way, with backslashes.
  compress_image_file(scratch() + "AURORAL\\CAM1\\FILT3\\A1513030.007");

  // The expected copy comes from the in-memory codec, since the image file itself is gone by now.
  Bytes stream = lzw_compress(image);
  EXPECT_EQ(qx_test::read_file(compressed_), text_of(stream));
  EXPECT_FALSE(std::filesystem::exists(image_));
  long size = static_cast<long>(stream.size());
  // The division truncates before the subtraction, so the ratio rounds up: 100000 bytes would give
  // 100 - 75 = 25, not 24. The order of operations has to match the program's.
  int ratio = static_cast<int>(100 - 100 * size / 131584);
  EXPECT_EQ(take_output(), std::string(widen_count(image), 'B') + ratio_lines(131584, size, ratio));
  EXPECT_EQ(log(), "Wrote file N1513030.007  " + std::to_string(size) +
                       " bytes\nCompression ratio " + std::to_string(ratio) + "%\n");
  // Expanding the stream shows that it really holds the image; the comparison above only shows
  // that two runs of the encoder agree.
  EXPECT_EQ(lzw_expand(Bytes(stream)).bytes, image);
}

// Only the first letter of the base name moves, so AURORAL keeps its A. Backslash, slash and drive
// colon all end the directory part, and the dot in IMG.V2 is not taken for an extension.
TEST_F(LzwFileTest, CompressedNames) {
  struct Case {
    const char* image;
    const char* compressed;
  } cases[] = {
      {"A1513030.007", "N1513030.007"},
      {"G0500010.000", "T0500010.000"},
      {"B0510000.001", "O0510000.001"},
      {"C0512005.002", "P0512005.002"},
      {"D0500600.003", "Q0500600.003"},
      {"F0513001.004", "S0513001.004"},
      {"AURORAL\\CAM0\\FILT2\\A1502030.000", "AURORAL\\CAM0\\FILT2\\N1502030.000"},
      {"C:\\QX\\IMG.V2/DARK\\CAM1\\D3110999.012", "C:\\QX\\IMG.V2/DARK\\CAM1\\Q3110999.012"},
      {"C:A1513030.007", "C:N1513030.007"},
      {"AURORAL\\", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(compressed_file_path(c.image), c.compressed) << c.image;
}

TEST_F(LzwFileTest, GraphicsDisplayGetsNoMarksNoRatioButTheLogLine) {
  Bytes image = binned_image();
  write_image(image);
  interp::console_on = 0;
  compress_image_file(image_);
  EXPECT_EQ(take_output(), "");
  // The ratio is missing from the log too, although ReportRatio logs it with the console hidden:
  // compress_image_file leaves out the whole report in this state.
  EXPECT_EQ(log(),
            "Wrote file N1513030.007  " + std::to_string(lzw_compress(image).size()) + " bytes\n");
  EXPECT_FALSE(std::filesystem::exists(image_));
}

TEST_F(LzwFileTest, QxbLogsTheBaseNameOnly) {
  interp::set_program(interp::Program::kQxb);
  write_image(Bytes{'a', 'b', 'c'});
  compress_image_file(image_);
  // "abc" becomes four 9-bit codes, 97, 98, 99 and the end code 256. Those 36 bits fill 5 bytes,
  // and 100 - 500 / 3 = 100 - 166 = -66.
  EXPECT_EQ(log(), "Wrote file N1513030  5 bytes\nCompression ratio -66%\n");
}

TEST_F(LzwFileTest, RatioOfGrowingAndEmptyFiles) {
  struct Case {
    const char* name;
    Bytes content;
    long out_bytes;
    long in_counted;
    int ratio;
  } cases[] = {
      // 100 - 100 * 3 / 1: an empty file counts as one byte.
      {"empty", {}, 3, 1, -200},
      {"random", random_bytes(5000), static_cast<long>(lzw_compress(random_bytes(5000)).size()),
       5000, static_cast<int>(100 - 100 * lzw_compress(random_bytes(5000)).size() / 5000)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The image has to be written again for each case because the run before removed it. The
    // compressed file of that run is still there, so this also covers overwriting an old copy.
    write_image(c.content);
    compress_image_file(image_);
    EXPECT_LT(c.ratio, 0);
    std::string out = take_output();
    EXPECT_EQ(out.substr(out.find('\n')), ratio_lines(c.in_counted, c.out_bytes, c.ratio));
    // The log grows from case to case, so the line is searched for instead of comparing the whole
    // log.
    EXPECT_NE(log().find("Compression ratio " + std::to_string(c.ratio) + "%\n"),
              std::string::npos);
  }
}

TEST_F(LzwFileTest, ReportRatioLogsEvenWithTheConsoleHidden) {
  write_file("IN", std::string(1000, 'x'));
  write_file("OUT", std::string(250, 'y'));
  interp::console_on = 0;
  ReportRatio(scratch() + "IN", scratch() + "OUT");
  EXPECT_EQ(take_output(), "");
  EXPECT_EQ(log(), "Compression ratio 75%\n");
  EXPECT_EQ(FileLength(scratch() + "IN"), 1000);
  EXPECT_EQ(FileLength(scratch() + "MISSING"), 0);
}

TEST_F(LzwFileTest, WorksWithoutACommandLog) {
  station::command_log_close();
  write_image(Bytes{'a', 'a', 'a', 'a'});
  compress_image_file(image_);
  // The codes are 97, 259, 97 and 256: the first "aa" enters the dictionary as 259 and is used at
  // once. Four 9-bit codes again make 5 bytes, hence 100 - 500 / 4 = -25.
  EXPECT_EQ(qx_test::read_file(compressed_), text_of({0x30, 0xC0, 0xCC, 0x30, 0x00}));
  EXPECT_EQ(take_output(), ratio_lines(4, 5, -25));
  EXPECT_EQ(log(), "");
}

TEST_F(LzwFileTest, AnImageFileThatCannotBeRemovedStays) {
  write_image(Bytes{'a', 'b', 'c'});
  int fd = open(image_.c_str(), O_RDONLY);
  // An immutable file cannot be unlinked even by root, whom plain permissions would not stop.
  // Setting the flag needs a privilege and a file system that supports it, so the test skips
  // itself otherwise.
  int flags = FS_IMMUTABLE_FL;
  bool locked = fd >= 0 && ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
  if (!locked) {
    if (fd >= 0) close(fd);
    GTEST_SKIP() << "this file system cannot make a file immutable";
  }
  // The call is expected to return here: a failed removal is not one of the fatal ends.
  compress_image_file(image_);
  // The flag must come off again through the descriptor kept open, or the scratch directory could
  // not be deleted.
  flags = 0;
  ioctl(fd, FS_IOC_SETFLAGS, &flags);
  close(fd);
  EXPECT_TRUE(std::filesystem::exists(image_));
  EXPECT_EQ(qx_test::read_file(compressed_), text_of({0x30, 0x98, 0x8C, 0x70, 0x00}));
}

// ---- Fatal ends ----

// Allocations that may fail (new (std::nothrow)) fail from 256 KB up while this is set: the
// dictionary's, but not the bit file's.
bool g_refuse_large_allocations = false;

// Limits the size of every file this process writes, as a full disk would.
void limit_file_size(rlim_t bytes) {
  // By default SIGXFSZ kills the process; once it is ignored, a write past the limit fails with an
  // error that the program can report.
  std::signal(SIGXFSZ, SIG_IGN);
  rlimit limit{bytes, bytes};
  // This also lowers the hard limit, which an unprivileged process cannot raise again, so call it
  // only inside EXPECT_EXIT, where it affects just the child process.
  setrlimit(RLIMIT_FSIZE, &limit);
}

TEST_F(LzwFileTest, MissingImageFileIsFatal) {
  // EXPECT_EXIT runs the statement in a child process and matches its pattern against standard
  // error. The message goes to standard output, so the pattern is empty and take_output checks the
  // text.
  EXPECT_EXIT(compress_image_file(image_), testing::ExitedWithCode(255), "");
  EXPECT_EQ(take_output(), "Fatal error: Error opening " + image_ + " for input\n");
  EXPECT_FALSE(std::filesystem::exists(compressed_));
}

TEST_F(LzwFileTest, OutputThatCannotBeCreatedIsFatal) {
  write_image(Bytes{'a', 'b', 'c'});
  std::filesystem::create_directory(compressed_);  // in the way of the new file
  EXPECT_EXIT(compress_image_file(image_), testing::ExitedWithCode(255), "");
  EXPECT_EQ(take_output(), "Fatal error: Error opening " + compressed_ + " for output\n");
  EXPECT_TRUE(std::filesystem::exists(image_));
}

TEST_F(LzwFileTest, FullDiskIsFatalAndKeepsTheImageFile) {
  Bytes image = qx_test::synthetic_sky_frame(4);
  size_t stream_size = lzw_compress(image).size();
  // The stream must span several chunks, so that a write can fail during coding and not only at
  // the close.
  ASSERT_GT(stream_size, 3 * BitWriter::kChunk);
  struct Case {
    const char* name;
    size_t room;  // bytes the disk takes
    const char* message;
  } cases[] = {
      {"while coding", 100000, "Fatal error: Fatal error in OutputBit!\n"},
      {"at the last bytes", stream_size - 1, "Fatal error: Fatal error in CloseBitFile!\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    write_image(image);
    EXPECT_EXIT(
        {
          limit_file_size(c.room);
          compress_image_file(image_);
        },
        testing::ExitedWithCode(255), "");
    std::string out = take_output();
    // How many marks come out depends on how far coding got, so they are skipped, not counted.
    size_t marks = out.find_first_not_of('B');
    EXPECT_EQ(out.substr(marks), c.message);
    EXPECT_EQ(qx_test::read_file(image_), text_of(image));
    // A write that crosses the limit still stores the bytes that fit, which makes the file exactly
    // as long as the room given.
    EXPECT_EQ(std::filesystem::file_size(compressed_), c.room);  // the partial copy stays
    EXPECT_EQ(log(), "");
  }
}

TEST_F(LzwFileTest, NoMemoryForTheDictionaryIsFatal) {
  write_image(Bytes{'a', 'b', 'c'});
  // The flag is set in the child process only, so allocations in the test process keep working
  // afterwards.
  EXPECT_EXIT(
      {
        g_refuse_large_allocations = true;
        compress_image_file(image_);
      },
      testing::ExitedWithCode(255), "");
  EXPECT_EQ(take_output(), "Fatal error: Error allocating dictionary space");
  EXPECT_TRUE(std::filesystem::exists(image_));
}

}  // namespace
}  // namespace image

// A replacement allocation function must be at global scope, and it serves the whole test program.
// It passes requests on to the ordinary operator new, so the usual delete can free the memory.
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
  if (image::g_refuse_large_allocations && size >= (256u << 10)) return nullptr;
  // The function is noexcept: a bad_alloc that got out would terminate the program, so it becomes
  // a null pointer.
  try {
    return ::operator new(size);
  } catch (...) {
    return nullptr;
  }
}
