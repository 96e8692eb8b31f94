// The real qxfile program: round trips over a directory of station files raw and
// compressed, bad files named while the run goes on, progress only on a terminal, JSON
// that a JSON reader takes, and the keogram rebuilt from a station script with `sys`.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "image/lzw_codec.h"
#include "tests/external_tools.h"
#include "tests/png_reader.h"
#include "tests/program_runner.h"
#include "tests/site_fixture.h"
#include "tests/station_files_check.h"
#include "tests/station_image_files.h"
#include "tests/temp_dir.h"

namespace qx_test {
namespace {

namespace fs = std::filesystem;

class QxfileE2E : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = temp_.path();
    env_.cwd = dir_;
  }
  TempDir temp_{"qxfile-e2e"};
  std::string dir_;
  Environment env_;
};

TEST_F(QxfileE2E, RoundTripsOverAStationTree) {
  // Files of every exposure type, both cameras, all three binnings, raw and compressed.
  int sequence = 0;
  for (uint8_t type = 1; type <= 6; ++type)
    for (int16_t bin : {1, 2, 4}) {
      ImageSpec spec = auroral_image(type % 2);
      spec.misc.exp_type = type;
      spec.exp.sbin = spec.exp.pbin = bin;
      write_station_image(dir_ + "/images", spec, sequence++, bin != 2);
    }
  EXPECT_EQ(expect_qxfile_round_trips(dir_ + "/images", dir_), 18);
}

TEST_F(QxfileE2E, BadFilesAreNamedAndTheRunGoesOn) {
  std::string good = write_station_image(dir_, auroral_image(), 0, false);
  std::string packed = write_station_image(dir_, auroral_image(), 1, true);
  std::vector<uint8_t> stream = read_bytes(packed);
  stream.resize(stream.size() / 2);
  std::string damaged = dir_ + "/N1502030.009";
  write_bytes(damaged, stream);
  std::string short_file = dir_ + "/A1502030.008";
  write_bytes(short_file, std::vector<uint8_t>(131584 - 512, 0));
  std::string missing = dir_ + "/A1502030.404";
  RunResult r = run_piped("qxfile", {"info", good, damaged, short_file, missing, packed}, "", env_);
  EXPECT_EQ(r.status, 1);
  std::vector<std::string> lines;
  for (size_t at = 0, end; (end = r.err.find('\n', at)) != std::string::npos; at = end + 1)
    lines.push_back(r.err.substr(at, end - at));
  ASSERT_EQ(lines.size(), 3u) << r.err;
  EXPECT_EQ(lines[0].rfind("qxfile: " + damaged + ": damaged LZW data: ", 0), 0u);
  EXPECT_EQ(lines[1], "qxfile: " + short_file +
                          ": impossible header: binning 0x0 (sbin and pbin are 1, 2, 4 or 8)");
  EXPECT_EQ(lines[2], "qxfile: " + missing + ": cannot open: No such file or directory");
  EXPECT_NE(r.out.find(good + "\n  file:   raw, 131584 bytes"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find(packed + "\n  file:   LZW-compressed"), std::string::npos) << r.out;
  EXPECT_EQ(r.out.find('\r'), std::string::npos) << "no progress lines into a pipe";

  RunResult fits = run_piped("qxfile", {"fits", good, short_file, "-o", "fits"}, "", env_);
  EXPECT_EQ(fits.status, 1);
  EXPECT_TRUE(fs::exists(dir_ + "/fits/A1502030.000.fits"));
  EXPECT_FALSE(fs::exists(dir_ + "/fits/A1502030.008.fits"));
  EXPECT_EQ(run_piped("qxfile", {"info", good}, "", env_).status, 0);
  EXPECT_NE(run_piped("qxfile", {"nonsense"}, "", env_).status, 0);
}

TEST_F(QxfileE2E, ProgressShowsOnATerminal) {
  std::vector<std::string> args = {"png", "-o", "out"};
  for (int i = 0; i < 3; ++i) args.push_back(write_station_image(dir_, auroral_image(), i, true));
  PtySession s("qxfile", args, env_);
  EXPECT_EQ(s.wait_exit(), 0) << s.screen();
  EXPECT_NE(s.screen().find("[3/3] N1502030.002"), std::string::npos) << s.screen();
  EXPECT_NE(s.screen().find("\r\033[K"), std::string::npos) << "the progress line is cleared";
  EXPECT_TRUE(fs::exists(dir_ + "/out/N1502030.002.png"));
}

TEST_F(QxfileE2E, JsonReadsBackInPython) {
  std::string python = astropy_python();
  if (python.empty()) GTEST_SKIP() << "no Debian Python (tools/setup.sh installs python3-astropy)";
  std::string file = write_station_image(dir_, auroral_image(1), 4, true);
  // Several files give one array (a file that fails is left out), one file its object.
  RunResult r = run_piped("qxfile", {"info", "--json", file, dir_ + "/none", file}, "", env_);
  ASSERT_EQ(r.status, 1) << r.err;
  std::ofstream(dir_ + "/info.json") << r.out;
  std::ofstream(dir_ + "/one.json") << run_piped("qxfile", {"info", "--json", file}, "", env_).out;
  std::ofstream(dir_ + "/none.json")
      << run_piped("qxfile", {"info", "--json", dir_ + "/none", dir_ + "/none"}, "", env_).out;
  Command c = run_shell(
      "cd " + dir_ + " && " + python + " -c " +
      shell_quote("import json\n"
                  "rows = json.load(open('info.json'))\n"
                  "assert json.load(open('one.json')) == rows[0]\n"
                  "assert json.load(open('none.json')) == []\n"
                  "r = rows[1]\n"
                  "print(len(rows), r['compressed'], r['MISC']['cam_no'], r['MISC']['tcf']['min'],"
                  " r['CAM_SYS']['ccd_name'], r['CAM_EXP']['sbin'], r['date_obs'])"));
  EXPECT_EQ(c.output, "2 True 1 -43.0 TH 7895B 2 2026-03-15T21:30:05.27\n");
}

TEST_F(QxfileE2E, SaturatedAndFlatFramesShowTheirLevel) {
  // A saturated night (the converter's ceiling everywhere) and a flat bias frame.
  for (int i = 0; i < 3; ++i) {
    ImageSpec spec = night_image(i, 21 * 60, 10);
    spec.pattern = [](int, int) { return uint16_t{16383}; };
    write_station_image(dir_ + "/saturated", spec, i, i == 1);
  }
  ImageSpec bias = auroral_image();
  bias.pattern = [](int, int) { return uint16_t{500}; };
  std::string flat = write_station_image(dir_, bias, 0, false);
  RunResult png = run_piped("qxfile", {"png", flat, dir_ + "/saturated", "-o", "png"}, "", env_);
  ASSERT_EQ(png.status, 0) << png.err;
  RunResult keogram =
      run_piped("qxfile", {"keogram", dir_ + "/saturated", "-o", "keogram.png"}, "", env_);
  ASSERT_EQ(keogram.status, 0) << keogram.err;
  struct Expected {
    std::string picture;
    uint8_t grey;
  };
  std::string flat_png = fs::path(flat).filename().string() + ".png";
  std::vector<Expected> expected = {{"keogram.png", 255}};
  for (const auto& entry : fs::directory_iterator(dir_ + "/png")) {
    std::string name = entry.path().filename().string();
    expected.push_back({"png/" + name, uint8_t(name == flat_png ? 8 : 255)});
  }
  ASSERT_EQ(expected.size(), 5u);
  for (const Expected& e : expected) {
    std::optional<RgbPicture> picture = read_png(dir_ + "/" + e.picture);
    ASSERT_TRUE(picture) << e.picture;
    // The image itself (a keogram's first 256 rows right of its margin; its axis is below).
    bool keogram_png = e.picture == "keogram.png";
    int rows = keogram_png ? 256 : picture->height;
    int left = keogram_png ? 14 : 0, right = picture->width - (keogram_png ? 4 : 0);
    for (int y = 0; y < rows; y += 17)
      for (int x = left; x < right; x += 13)
        ASSERT_EQ(picture->at(x, y)[0], e.grey) << e.picture << " at " << x << "," << y;
  }
}

TEST_F(QxfileE2E, StationScriptRebuildsTheKeogramDuringTheNight) {
  // The station's own images would come from expose, rd and wthd; here they are laid in
  // its tree between two runs of the same script.
  env_.vars = {{"QX_SCRIPT", dir_}, {"QX_FILES", dir_}, {"QX_IMAGE", dir_ + "/images"}};
  std::ofstream(dir_ + "/QX_START.DAT") << "";
  std::ofstream(dir_ + "/keo") << "sys \"" << program_path("qxfile")
                               << " keogram $QX_IMAGE/AURORAL/CAM0/FILT2 -o keogram.png\"\n";
  for (int i = 0; i < 5; ++i)
    write_station_image(dir_ + "/images", night_image(i, 21 * 60, 10), i, true);
  RunResult first = run_piped("qx", {"-X", "keo"}, "", env_);
  ASSERT_TRUE(fs::exists(dir_ + "/keogram.png")) << first.out << first.err;
  std::vector<uint8_t> early = read_bytes(dir_ + "/keogram.png");
  for (int i = 5; i < 10; ++i)
    write_station_image(dir_ + "/images", night_image(i, 21 * 60, 10), i, true);
  RunResult second = run_piped("qx", {"-X", "keo"}, "", env_);
  std::vector<uint8_t> later = read_bytes(dir_ + "/keogram.png");
  EXPECT_NE(early, later) << second.out << second.err;
  RunResult direct =
      run_piped("qxfile", {"keogram", dir_ + "/images", "-o", "direct.png"}, "", env_);
  EXPECT_EQ(direct.status, 0) << direct.err;
  EXPECT_EQ(read_bytes(dir_ + "/direct.png"), later) << "the script's keogram is the whole night's";
}

TEST_F(QxfileE2E, OutputsGoWhereOSaysAndAreReplacedOnlyWithForce) {
  std::string raw = write_station_image(dir_, auroral_image(), 0, false);
  std::string packed = write_station_image(dir_, auroral_image(), 1, true);
  std::string raw_name = fs::path(raw).filename().string();
  std::string packed_name = fs::path(packed).filename().string();
  std::string compressed_name = "N" + raw_name.substr(1),
              expanded_name = "A" + packed_name.substr(1);
  // -o DIR/ with one input: the directory is made, for every command alike.
  struct Case {
    std::vector<std::string> args;
    std::string made;
  };
  const Case cases[] = {
      {{"compress", raw, "-o", "c/"}, "c/" + compressed_name},
      {{"expand", packed, "-o", "e/deeper/"}, "e/deeper/" + expanded_name},
      {{"expand", packed, raw, "-o", "several"}, "several/" + expanded_name},
      {{"fits", raw, "-o", "f/"}, "f/" + raw_name + ".fits"},
      {{"png", raw, "-o", "p"}, "p/" + raw_name + ".png"},
  };
  for (const Case& c : cases) {
    RunResult r = run_piped("qxfile", c.args, "", env_);
    EXPECT_EQ(r.status, c.args[0] == "expand" && c.args.size() == 5 ? 1 : 0) << r.err;
    EXPECT_TRUE(fs::exists(dir_ + "/" + c.made)) << c.made << ": " << r.err;
  }
  // An output that exists stays unless --force; the run goes on with the other files.
  std::string kept = dir_ + "/c/" + compressed_name;
  write_bytes(kept, {'k', 'e', 'e', 'p'});
  std::string other = write_station_image(dir_, auroral_image(1), 2, false);
  RunResult refused = run_piped("qxfile", {"compress", raw, other, "-o", "c"}, "", env_);
  EXPECT_EQ(refused.status, 1);
  EXPECT_EQ(refused.err, "qxfile: " + raw + ": c/" + compressed_name +
                             " already exists; not replaced (--force replaces it)\n");
  EXPECT_EQ(read_bytes(kept), (std::vector<uint8_t>{'k', 'e', 'e', 'p'}));
  EXPECT_TRUE(fs::exists(dir_ + "/c/N" + fs::path(other).filename().string().substr(1)));
  RunResult forced = run_piped("qxfile", {"compress", "--force", raw, "-o", "c/"}, "", env_);
  EXPECT_EQ(forced.status, 0) << forced.err;
  EXPECT_EQ(read_bytes(kept), image::lzw_compress(read_bytes(raw)));
  // -o - writes the data alone to standard output.
  RunResult out = run_piped("qxfile", {"expand", packed, "-o", "-"}, "", env_);
  EXPECT_EQ(out.status, 0) << out.err;
  EXPECT_EQ(out.err, "");
  EXPECT_TRUE(std::vector<uint8_t>(out.out.begin(), out.out.end()) ==
              image::lzw_expand(read_bytes(packed)).bytes);
  for (const auto& entry : fs::recursive_directory_iterator(dir_))
    EXPECT_NE(entry.path().filename().string()[0], '.') << "left behind: " << entry.path();
}

// The stream of `strings` codes that expands to the most zeros for its size: each code
// names the string it completes, one byte longer than the one before. Without its end
// code when `hostile`. (The sanitizer build skips the one test that uses it.)
[[maybe_unused]] std::vector<uint8_t> zero_bomb(uint32_t strings, bool hostile, uint64_t* zeros) {
  std::vector<uint8_t> stream;
  image::BitWriter bits([&](std::span<const uint8_t> piece) {
    stream.insert(stream.end(), piece.begin(), piece.end());
    return true;
  });
  int width = image::kFirstWidth;
  *zeros = 0;
  for (uint32_t i = 0; i < strings; ++i) {
    bits.put(i == 0 ? 0 : image::kFirstString + i - 1, width);
    *zeros += i + 1;
    if (image::kFirstString + i + 1 > (1u << width) - 1) bits.put(image::kCodeWiden, width++);
  }
  if (!hostile) bits.put(image::kCodeEnd, width);
  bits.close();
  return stream;
}

TEST_F(QxfileE2E, MemoryStaysBoundedWhateverTheSizeAndThereIsNoCap) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "AddressSanitizer reserves more address space than any limit allows";
#else
  // 24 MB of address space for the whole process (the program and its libraries take 12
  // of them): less than any file here.
  const std::string limited = "cd " + dir_ + " && ulimit -v 24000 && " + program_path("qxfile");
  uint64_t zeros = 0;
  write_bytes(dir_ + "/bomb.lzw", zero_bomb(23300, false, &zeros));
  ASSERT_GT(zeros, uint64_t{256} << 20) << "more than the old cap";
  std::ofstream(dir_ + "/zeros").close();
  fs::resize_file(dir_ + "/zeros", zeros);  // sparse: no disk written
  Command expand = run_shell("(" + limited + " expand bomb.lzw -o -; echo $? >status) | cmp - " +
                             dir_ + "/zeros && cat " + dir_ + "/status");
  EXPECT_EQ(expand.output, "0\n") << "the expansion failed, or differs from the zeros";

  // The same stream cut before its end code: the same error after all that output.
  uint64_t hostile_zeros = 0;
  std::vector<uint8_t> hostile = zero_bomb(23300, true, &hostile_zeros);
  EXPECT_LT(hostile.size(), 60000u);
  write_bytes(dir_ + "/hostile.lzw", hostile);
  Command refused = run_shell(limited + " expand hostile.lzw -o - 2>&1 >/dev/null; echo status $?");
  EXPECT_EQ(refused.output.rfind("qxfile: hostile.lzw: damaged LZW data: the data end before "
                                 "the end code",
                                 0),
            0u)
      << refused.output;
  EXPECT_NE(refused.output.find("\nstatus 1\n"), std::string::npos) << refused.output;

  // Compression of a file larger than the limit, and back.
  std::ofstream(dir_ + "/big.raw").close();
  fs::resize_file(dir_ + "/big.raw", 64u << 20);
  Command compress = run_shell(limited + " compress big.raw 2>&1; echo status $?");
  EXPECT_EQ(compress.output.substr(compress.output.size() - 9), "status 0\n") << compress.output;
  Command back = run_shell("cd " + dir_ + " && " + program_path("qxfile") +
                           " expand big.raw.lzw -o - | cmp - big.raw && echo same");
  EXPECT_EQ(back.output, "same\n");
#endif
}

// Files that qx and qxb write through their models, read back as the writer stores them.
class QxfileOnStationFiles : public SiteTest {
 protected:
  // Runs `script` in `program` (then stop) and returns the image files it wrote.
  std::vector<std::string> station_images(const std::string& program, const std::string& script) {
    use_settings("");
    if (program == "qxb") write_file("FILES/QX_START.DAT", "");  // qxb has no quick looks
    write_file("SCRIPTS/files", script + "stop\n");
    Environment e = env();
    e.vars["QX_SCRIPT"] = scratch() + "SCRIPTS";
    PtySession run(program, {"-X", "files"}, e);
    EXPECT_EQ(run.wait_exit(120), program == "qx" ? 255 : 0) << run.screen();  // how stop ends each
    std::vector<std::string> images;
    for (const auto& entry : fs::recursive_directory_iterator(scratch() + "IMAGES"))
      if (entry.is_regular_file()) images.push_back(entry.path().string());
    std::sort(images.begin(), images.end());
    return images;
  }
  // The first `count` pixel words after the header of an image file (expanded first when
  // it is compressed).
  static std::vector<uint16_t> first_pixels(const std::string& file, size_t count) {
    std::vector<uint8_t> bytes = read_bytes(file);
    if (fs::path(file).filename().string()[0] == 'N') bytes = image::lzw_expand(bytes).bytes;
    std::vector<uint16_t> words(count);
    if (bytes.size() >= 512 + count * 2) std::memcpy(words.data(), bytes.data() + 512, count * 2);
    return words;
  }
};

TEST_F(QxfileOnStationFiles, EightByEightBinnedFilesOfQxRead) {
  std::vector<std::string> files =
      station_images("qx",
                     "sel 0 type 1 scale 1000 sfw 1 expose 5 rd wthd sb 8 pb 8 expose 5 rd wthd\n"
                     "compress 1 expose 5 rd wthd\n");
  ASSERT_EQ(files.size(), 3u);
  std::string raw = files[0].ends_with(".001") ? files[0] : files[1];
  std::string packed = files[2];  // N... sorts after A...
  ASSERT_EQ(fs::path(packed).filename().string()[0], 'N');
  ASSERT_EQ(read_bytes(raw).size(), 512u + 16384u) << "the writer's one page of an 8 x 8 image";
  for (const std::string& file : {raw, packed}) {
    RunResult info = run_piped("qxfile", {"info", file}, "", env());
    EXPECT_EQ(info.status, 0) << info.err;
    EXPECT_NE(info.out.find("64 lines of 64 pixels, 8x8 binning"), std::string::npos) << info.out;
    EXPECT_EQ(info.err, "");
  }
  EXPECT_EQ(run_piped("qxfile", {"fits", raw, packed, "-o", scratch() + "fits"}, "", env()).status,
            0);
  long width = 0, lines = 0;
  for (const std::string& file : {raw, packed}) {
    std::string fits = scratch() + "fits/" + fs::path(file).filename().string() + ".fits";
    EXPECT_EQ(fits_counts(fits, &width, &lines), first_pixels(file, 64 * 64)) << fits;
    EXPECT_EQ(width, 64);
    EXPECT_EQ(lines, 64);
  }
  EXPECT_EQ(expect_qxfile_round_trips(scratch() + "IMAGES", scratch() + "work/"), 3);
}

TEST_F(QxfileOnStationFiles, QxbFileLongerThanItsBinningReadsWithAWarning) {
  // qxb writes the pages of the binning set when it writes: 32 under a 2 x 2 header.
  std::vector<std::string> files =
      station_images("qxb", "sel 0 type 1 scale 1000 sfw 1 expose 5 rd sb 1 pb 1 wthd\n");
  ASSERT_EQ(files.size(), 1u);
  ASSERT_EQ(read_bytes(files[0]).size(), 524800u);
  RunResult info = run_piped("qxfile", {"info", files[0]}, "", env());
  EXPECT_EQ(info.status, 0) << info.err;
  EXPECT_EQ(info.err, "qxfile: " + files[0] +
                          ": warning: size 524800 bytes is more than its header's 2x2 binning "
                          "needs (131584 bytes); the rest is ignored\n");
  EXPECT_NE(info.out.find("256 lines of 256 pixels, 2x2 binning"), std::string::npos) << info.out;
  RunResult fits = run_piped("qxfile", {"fits", files[0], "-o", scratch() + "fits"}, "", env());
  EXPECT_EQ(fits.status, 0) << fits.err;
  long width = 0, lines = 0;
  EXPECT_EQ(fits_counts(scratch() + "fits/" + fs::path(files[0]).filename().string() + ".fits",
                        &width, &lines),
            first_pixels(files[0], 256 * 256));
  EXPECT_EQ(width, 256);
  EXPECT_EQ(lines, 256);
}

}  // namespace
}  // namespace qx_test
