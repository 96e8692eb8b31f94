// The qxfile program's round trips over a directory of station files.
#include "tests/station_files_check.h"

#include <fitsio.h>
#include <gtest/gtest.h>
#include <png.h>

#include <filesystem>

#include "qxfile/station_file.h"
#include "qxfile/station_names.h"
#include "tests/external_tools.h"
#include "tests/program_runner.h"
#include "tests/station_image_files.h"

namespace qx_test {

namespace fs = std::filesystem;

namespace {

// Runs the qxfile program on the station image files below a directory and compares what it writes
// with what the qxfile library loads in-process. The directory walk gives each image its own work
// directory, and check_image sends the file through info, LZW, FITS and PNG there. FITS output is
// read back through cfitsio rather than through qxfile's own code. A failed ASSERT leaves only the
// check of that one file, so the walk goes on to the next.
RunResult qxfile(const std::vector<std::string>& args) { return run_piped("qxfile", args, ""); }

void check_image(const std::string& file, const std::string& work) {
  SCOPED_TRACE(file);
  qxfile::LoadResult loaded = qxfile::load_image_file(file);
  ASSERT_TRUE(loaded.loaded) << loaded.error;
  const qxfile::StationImage& image = loaded.loaded->image;

  RunResult info = qxfile({"info", "--json", file});
  EXPECT_EQ(info.status, 0) << info.err;
  EXPECT_EQ(info.out.rfind("{\"file\":", 0), 0u) << info.out;

  // LZW both ways: a compressed file expands and compresses back to its own bytes.
  std::string there = work + "/there", back = work + "/back";
  // The direction depends on the input: a raw file is compressed then expanded, a compressed one
  // expanded then compressed. Either way `back` ends in the form of `file`.
  bool compressed = loaded.loaded->compressed;
  RunResult first = qxfile({compressed ? "expand" : "compress", file, "-o", there});
  RunResult second = qxfile({compressed ? "compress" : "expand", there, "-o", back});
  EXPECT_EQ(first.status, 0) << first.err;
  EXPECT_EQ(second.status, 0) << second.err;
  EXPECT_EQ(read_bytes(back), read_bytes(file)) << "not the same bytes after the round trip";

  RunResult fits = qxfile({"fits", file, "-o", work});
  ASSERT_EQ(fits.status, 0) << fits.err;
  std::string fits_path = work + "/" + fs::path(file).filename().string() + ".fits";
  long width = 0, lines = 0;
  EXPECT_EQ(fits_counts(fits_path, &width, &lines), image.pixels) << "FITS counts differ";
  EXPECT_EQ(width, image.width);
  EXPECT_EQ(lines, image.lines);
  // The outside verifier is optional; with an empty program name this step is skipped.
  if (std::string verify = fitsverify_program(); !verify.empty()) {
    Command c = run_shell(verify + " -q " + shell_quote(fits_path));
    EXPECT_EQ(c.status, 0) << c.output;
  }

  RunResult png = qxfile({"png", file, "-o", work});
  ASSERT_EQ(png.status, 0) << png.err;
  // libpng's simplified API needs a zeroed structure with its version set. Only the header is read
  // here, so png_image_free must release the read state.
  png_image picture{};
  picture.version = PNG_IMAGE_VERSION;
  std::string png_path = work + "/" + fs::path(file).filename().string() + ".png";
  ASSERT_TRUE(png_image_begin_read_from_file(&picture, png_path.c_str())) << png_path;
  EXPECT_EQ(int(picture.width), image.width);
  EXPECT_EQ(int(picture.height), image.lines);
  png_image_free(&picture);
}

}  // namespace

// cfitsio calls do nothing once status is nonzero, so one test at the end covers the open, the
// parameters and the read.
std::vector<uint16_t> fits_counts(const std::string& path, long* width, long* lines) {
  fitsfile* f = nullptr;
  int status = 0, naxis = 0, bitpix = 0, any_null = 0;
  long axes[2] = {};
  fits_open_diskfile(&f, path.c_str(), READONLY, &status);
  fits_get_img_param(f, 2, &bitpix, &naxis, axes, &status);
  std::vector<uint16_t> counts(status ? 0 : size_t(axes[0] * axes[1]));
  fits_read_img(f, TUSHORT, 1, long(counts.size()), nullptr, counts.data(), &any_null, &status);
  // Closing gets its own status, so it cannot alter the one that decides the result.
  int close_status = 0;
  if (f) fits_close_file(f, &close_status);
  *width = axes[0], *lines = axes[1];
  return status ? std::vector<uint16_t>{} : counts;
}

int expect_qxfile_round_trips(const std::string& dir, const std::string& scratch) {
  std::vector<qxfile::PathError> errors;
  int checked = 0;
  for (const std::string& file : qxfile::expand_inputs({dir}, &errors)) {
    if (qxfile::name_kind(fs::path(file).filename().string()) == qxfile::NameKind::kOther) continue;
    // Only files with a station name advance the number, and they count even when their checks
    // fail.
    std::string work = scratch + "/check" + std::to_string(checked++);
    fs::create_directories(work);
    check_image(file, work);
    fs::remove_all(work);
  }
  EXPECT_TRUE(errors.empty());
  return checked;
}

}  // namespace qx_test
