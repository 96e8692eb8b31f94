// A station set up as at its site, for end-to-end runs of the real qx: log, image and
// files directories in the scratch directory, a startup file with both cameras, their
// boards' calibration, the command log, the temperature log (15 and 120 s) and quick
// looks, a virtual clock; and the checks on the files it leaves: nothing written before
// lost or changed, and each file whole.
#pragma once

#include <map>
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
  Files station_files() const;

  // Every image file of `before` is in `after` with the same bytes, and every log of
  // `before` is the start of the same log in `after`.
  static void expect_kept(const Files& before, const Files& after);
  // The daily data file is one whole record (or still empty), the temperature log holds whole
  // 228-byte records, the command log and the quick-look file whole lines, and the status
  // file one whole document.
  static void expect_whole(const Files& files);
};

// "LOG/QX_CMND.LOG" and the like (not the status file, which is replaced, not appended to).
bool is_log(const std::string& path);
// "LOG/QX_STATUS.JSON" and the new file beside it.
bool is_status(const std::string& path);
bool is_image(const std::string& path);

}  // namespace qx_test
