// A station set up as at its site, for end-to-end runs of the real qx: log, image and
// files directories in the scratch directory, a startup file with both cameras, their
// boards' calibration, the command log, the temperature log (15 and 120 s) and quick
// looks, a virtual clock; and the checks on the files it leaves: nothing written before
// lost or changed, and each file whole.
#pragma once

#include <cstdint>
#include <map>
#include <set>
#include <string>

#include "tests/program_runner.h"
#include "tests/station_fixture.h"

namespace qx_test {

class SiteTest : public StationTest {
 protected:
  void SetUp() override;

  // The settings file: the virtual clock from `start`, then `extra` lines.
  void use_settings(const std::string& extra, const char* start = "2026-03-15 21:30:00");
  Environment env() const;

  // The station's files (below LOG, IMAGES and FILES) by path below the scratch directory.
  using Files = std::map<std::string, std::string>;
  // With `image_digests` an image stands as its digest (image_bytes() gives its size), read
  // again only when its size or modification time changed: for campaigns of many runs,
  // whose images would not fit in memory twice over.
  Files station_files(bool image_digests = false) const;
  // The size of an image file of station_files(), held whole or as its digest.
  static size_t image_bytes(const std::string& held);

  // Every image file of `before` is in `after` with the same bytes, and every log of
  // `before` is the start of the same log in `after`.
  static void expect_kept(const Files& before, const Files& after);
  // The logs as the station's next start finds them: a text log up to its last line end,
  // the temperature log without a torn record at its end (what a kill or a power cut
  // leaves between two pieces of a line, or in the middle of one, is cut off there).
  static Files as_reopened(Files files);
  // The daily data file is one whole record (or still empty), the temperature log holds whole
  // 228-byte records, the command log and the quick-look file whole lines of text, and the status
  // file one whole document.
  static void expect_whole(const Files& files);
  // No image file new in `after` carries a number of its day that one in `before` had.
  static void expect_numbers_new(const Files& before, const Files& after);
  // The data file's counters of the observing session's directories lie beyond every
  // number of the record's day on disk; without a data file no image is on disk.
  static void expect_counters_ahead(const Files& files);
  // The session's images in `files` that are whole: raw files of the full size, and
  // compressed copies (that replaced the raw file) expanding to it, which they must.
  int count_whole_images(const Files& files) const;
  // The images the station counted as written, by raw path: those of its command log's
  // "Wrote file" lines and the data file's last files of the cameras.
  static std::set<std::string> counted_images(const Files& files);
  // Each image counted as written is there: its raw file whole, or its compressed copy.
  static void expect_counted_there(const Files& files);
  // The files of `after` new or changed since `before`, with the raw file of each such
  // compressed one.
  static Files fresh_files(const Files& before, const Files& after);
  // The raw path of an image file, raw or compressed ("..N15110002.000" -> "..A15110002.000").
  static std::string raw_image_path(const std::string& path);
  // `planned` ("YYYY-MM-DD HH:MM:SS"), or the first minute of the data file's day in `files`
  // when that day is later: a run that went on past midnight left the next day's record,
  // and starting before it would be a clock set back a day, not a restart.
  static std::string start_not_before_data_day(const Files& files, const std::string& planned);

 private:
  // An image's digest as last read, by path.
  struct Digest {
    uint64_t inode;
    int64_t size, modified_ns;
    std::string held;
  };
  mutable std::map<std::string, Digest> digests_;
};

// "LOG/QX_CMND.LOG" and the like (not the status file, which is replaced, not appended to).
bool is_log(const std::string& path);
// "LOG/QX_STATUS.JSON" and the new file beside it.
bool is_status(const std::string& path);
bool is_image(const std::string& path);
// The day of the month an image file's name carries (LddcfSSS.nnn).
int image_day(const std::string& path);
// The image number a file's name carries: its directory and its name without the letter,
// so that an image and its compressed copy share it.
std::string image_number(const std::string& path);

// When run `run` of a campaign of restarts starts ("YYYY-MM-DD HH:MM:SS"): the first at
// 23:00 on 15 March 2026, each `step_minutes` after the one before, through the night
// until 06:00 and on from 20:00 the next evening. A run that lasts longer than the step is
// overtaken by the next within its day, which the day's counters allow.
std::string night_run_start(long run, long step_minutes);

// Both cameras, an image each every half minute, compression on camera 1, all night.
constexpr const char* kObservingSession =
    "sel 1 compress 1 sel 1 type 1 scale 1000 sfw 1\n"
    "sel 0 type 1 scale 1000 sfw 2\n"
    "do 1000 { sel 0 expose 2 sel 1 expose 2 sel 0 rd wthd sel 1 rd wthd sleep 25 }\n";
// The size of the session's image files (2 x 2 binning).
constexpr size_t kSessionImageBytes = 131584;

// The number in environment variable `name`, or `fallback` when it is unset.
long env_number(const char* name, long fallback);
// The seed of a randomized test: the environment variable's value, or a fresh one. It is
// recorded as the test's property "seed" and printed as "NAME=SEED", so a run that fails in
// any way (an exception, a crash) shows how to replay it.
unsigned random_seed(const char* variable);

}  // namespace qx_test
