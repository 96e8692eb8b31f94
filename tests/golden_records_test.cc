// Golden dumps of the records the station stores, from one fixed run of the real qx on
// the virtual clock: the 512-byte header of each image file, the daily data file's
// 254-byte record and the temperature log's 228-byte MISC records. Years of stored
// nights are read by these layouts, so a changed default, field or padding fails here,
// named by its offset. QX_UPDATE_GOLDEN=1 rewrites the dumps from the run, as it does the
// view screen's picture beside them.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "camera/camera_records.h"
#include "station/data_file.h"
#include "tests/hex_dump.h"
#include "tests/program_runner.h"
#include "tests/site_fixture.h"

namespace qx_test {
namespace {

// The fixed run: a startup file with both cameras' texts, their boards' calibration and
// the temperature log at 15 s / 120 s; an image of each camera, then long enough at the
// prompt for a second status time, so that the log holds records from before and after
// the images.
constexpr const char* kStartupFile =
    "-log\n"
    "-temperature_log\n"
    "-interval 15 120\n"
    "-location \"North Ridge\"\n"
    "-camera 0 1 -filter 0 clear -filter 1 5577 -filter 2 6300 -lens fish -azimuth 0.0\n"
    "  -operator qx\n"
    "-camera 1 2 -filter 0 clear -filter 4 dark -lens fish -azimuth 180.0 -operator qx\n"
    "-afb 0 0 -tei 50 -40 -tee 50 -40 -td 50 -40 -tcf 50 -40 -tfw 50 -40\n"
    "  -plus5 100 -plus15 200 -minus15 -200\n"
    "-afb 1 1 -tei 50 -40 -tee 50 -40 -td 50 -40 -tcf 50 -40 -tfw 50 -40\n"
    "  -plus5 100 -plus15 200 -minus15 -200\n"
    "-qlook 1 1\n";
constexpr const char* kScript =
    "sel 0 type 1 scale 1000 sfw 2 expose 10 rd wthd\n"
    "sel 1 type 5 scale 1000 sfw 4 expose 5 rd wthd\n"
    "sleep 130\n"
    "stop\n";

constexpr size_t kTemperatureRecord = sizeof(camera::MISC);

// Where a byte lies: the record or field that starts at `start`, up to the next one.
struct Region {
  size_t start;
  const char* name;
};

constexpr Region kHeaderRegions[] = {
    {camera::kHeaderMiscOffset, "MISC"},
    {camera::kHeaderSysOffset, "CAM_SYS"},
    {camera::kHeaderExpOffset, "CAM_EXP"},
    {camera::kHeaderUsed, "zeros after CAM_EXP"},
};
constexpr Region kDataRegions[] = {
    {offsetof(station::DataRecord, date), "date"},
    {offsetof(station::DataRecord, auroral_seq), "auroral_seq"},
    {offsetof(station::DataRecord, airglow_seq), "airglow_seq"},
    {offsetof(station::DataRecord, bias_seq), "bias_seq"},
    {offsetof(station::DataRecord, calib_seq), "calib_seq"},
    {offsetof(station::DataRecord, dark_seq), "dark_seq"},
    {offsetof(station::DataRecord, flat_seq), "flat_seq"},
    {offsetof(station::DataRecord, last_file), "last_file[0]"},
    {offsetof(station::DataRecord, last_file) + sizeof station::DataRecord{}.last_file[0],
     "last_file[1]"},
};
constexpr Region kTemperatureRegions[] = {{0, "MISC"}};

std::string where(size_t offset, std::span<const Region> regions) {
  const Region* in = &regions.front();
  for (const Region& r : regions)
    if (r.start <= offset) in = &r;
  return std::string(in->name) + " +" + std::to_string(offset - in->start);
}

// A golden file: titled sections, each a dump of one record.
struct Section {
  std::string title;
  std::vector<uint8_t> bytes;
};
using Document = std::vector<Section>;

std::string text_of(const Document& document) {
  std::string text;
  for (const Section& s : document) text += "# " + s.title + "\n" + hex_dump(s.bytes);
  return text;
}

std::optional<Document> parse_document(std::string_view text) {
  Document document;
  while (!text.empty()) {
    size_t title_end = text.find('\n');
    if (!text.starts_with("# ") || title_end == std::string_view::npos) return std::nullopt;
    std::string title(text.substr(2, title_end - 2));
    text.remove_prefix(title_end + 1);
    size_t dump_end = text.find("\n# ");
    dump_end = dump_end == std::string_view::npos ? text.size() : dump_end + 1;
    std::optional<std::vector<uint8_t>> bytes = parse_hex_dump(text.substr(0, dump_end));
    if (!bytes) return std::nullopt;
    document.push_back({title, std::move(*bytes)});
    text.remove_prefix(dump_end);
  }
  return document;
}

// The bytes that differ (the first dozen), by offset and region, and the dump lines
// that hold them.
std::string differences(const std::vector<uint8_t>& golden, const std::vector<uint8_t>& now,
                        std::span<const Region> regions) {
  constexpr int kShown = 12;
  std::string text;
  int shown = 0;
  size_t common = std::min(golden.size(), now.size());
  for (size_t at = 0; at < common; ++at) {
    if (golden[at] == now[at]) continue;
    if (shown++ < kShown) {
      char line[96];
      std::snprintf(line, sizeof line, "  offset 0x%03zx (%zu, %s): golden %02x, now %02x\n", at,
                    at, where(at, regions).c_str(), golden[at], now[at]);
      text += line;
    }
  }
  if (shown > kShown) text += "  ... " + std::to_string(shown - kShown) + " more bytes differ\n";
  if (golden.size() != now.size())
    text += "  " + std::to_string(golden.size()) + " bytes golden, " + std::to_string(now.size()) +
            " now\n";
  for (size_t line = 0; line < common; line += kHexDumpLineBytes) {
    if (std::equal(golden.begin() + line,
                   golden.begin() + std::min(line + kHexDumpLineBytes, common), now.begin() + line))
      continue;
    text += "  - " + hex_dump_line(golden, line) + "\n  + " + hex_dump_line(now, line) + "\n";
  }
  return text;
}

void expect_golden(const std::string& name, const Document& now, std::span<const Region> regions) {
  const std::string path = std::string(QX_SOURCE_DIR) + "/tests/golden/" + name;
  if (std::getenv("QX_UPDATE_GOLDEN")) std::ofstream(path, std::ios::binary) << text_of(now);
  std::optional<Document> golden = parse_document(read_file(path));
  ASSERT_TRUE(golden) << path << " is missing or not a dump (QX_UPDATE_GOLDEN=1 writes it)";
  std::vector<std::string> golden_titles, now_titles;
  for (const Section& s : *golden) golden_titles.push_back(s.title);
  for (const Section& s : now) now_titles.push_back(s.title);
  ASSERT_EQ(now_titles, golden_titles) << name << ": the run stored other records";
  for (size_t i = 0; i < now.size(); ++i) {
    if (now[i].bytes == (*golden)[i].bytes) continue;
    ADD_FAILURE() << name << ", " << now[i].title << " differs from the golden dump:\n"
                  << differences((*golden)[i].bytes, now[i].bytes, regions);
  }
}

class GoldenRecordsTest : public SiteTest {};

TEST_F(GoldenRecordsTest, StoredRecordsOfAFixedRunMatchTheirDumps) {
  write_file("FILES/QX_START.DAT", kStartupFile);
  write_file("SCRIPTS/golden", kScript);
  Environment environment = env();
  // The data file keeps each camera's last path, image prefix included: a relative
  // prefix keeps the scratch directory's random name out of the record.
  environment.vars["QX_IMAGE"] = "IMAGES";
  // Run from the script on a terminal that types nothing, so no key can arrive while the
  // station waits and the virtual clock moves exactly as the script makes it.
  PtySession station("qx", {"-X", "golden"}, environment);
  ASSERT_EQ(station.wait_exit(120), 255) << station.screen();

  Document headers, data, temperatures;
  for (const auto& [path, bytes] : station_files()) {
    std::span<const uint8_t> stored(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
    if (is_image(path)) {
      ASSERT_GE(stored.size(), camera::kHeaderSize) << path;
      headers.push_back(
          {path + ", header", {stored.begin(), stored.begin() + camera::kHeaderSize}});
    } else if (path == "FILES/QX_DATA.DAT") {
      data.push_back({path, {stored.begin(), stored.end()}});
    } else if (path == "LOG/QX_TEMP.LOG") {
      ASSERT_EQ(stored.size() % kTemperatureRecord, 0u);
      for (size_t at = 0; at < stored.size(); at += kTemperatureRecord)
        temperatures.push_back({path + ", record " + std::to_string(at / kTemperatureRecord) +
                                    " (bytes " + std::to_string(at) + " to " +
                                    std::to_string(at + kTemperatureRecord - 1) + ")",
                                {stored.begin() + at, stored.begin() + at + kTemperatureRecord}});
    }
  }
  expect_golden("image_headers.txt", headers, kHeaderRegions);
  expect_golden("data_file.txt", data, kDataRegions);
  expect_golden("temperature_log.txt", temperatures, kTemperatureRegions);
}

}  // namespace
}  // namespace qx_test
