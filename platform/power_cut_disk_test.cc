// The disk that loses power: what was flushed stays, unflushed data and directory changes
// go (wholly, from a sector on, or with a torn sector), and the process ends at once.
#include "platform/power_cut_disk.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <functional>
#include <set>

#include "platform/dos_file.h"
#include "platform/machine.h"
#include "tests/station_fixture.h"

namespace platform {
namespace {

namespace fs = std::filesystem;

class PowerCutDiskTest : public qx_test::StationTest {
 protected:
  // Puts the disk model in with `seed`, does `work`, cuts the power in a child process and
  // returns what the file at `name` then holds (nullopt: it is gone).
  std::optional<std::string> after_cut(const std::string& name, const std::function<void()>& work,
                                       uint32_t seed = 1) {
    machine().power_cut_disk = std::make_unique<PowerCutDisk>(0, seed);
    work();
    EXPECT_EXIT(machine().power_cut_disk->cut_power(), testing::ExitedWithCode(kPowerCutExitStatus),
                "");
    machine().power_cut_disk.reset();
    const std::string path = scratch() + name;
    if (!fs::exists(path)) return std::nullopt;
    return qx_test::read_file(path);
  }
  void put(const std::string& name, const std::string& bytes, FileMode mode, bool flush) {
    auto file = DosFile::open(scratch() + name, mode, false);
    ASSERT_NE(file, nullptr);
    ASSERT_EQ(file->write(bytes), bytes.size());
    if (flush) {
      ASSERT_TRUE(file->commit());
    }
  }
};

TEST_F(PowerCutDiskTest, FlushedFilesStayAndUnflushedChangesGo) {
  struct Case {
    const char* what;
    const char* name;
    std::function<void()> work;
    std::optional<std::string> survives;
  };
  const Case cases[] = {
      {"a new file flushed", "F", [this] { put("F", "data", FileMode::kCreateNew, true); }, "data"},
      {"a new file not flushed", "F", [this] { put("F", "data", FileMode::kCreateNew, false); },
       std::nullopt},
      {"a replacement committed", "F",
       [this] {
         put("F", "old", FileMode::kCreate, true);
         put("F", "new", FileMode::kReplace, true);
       },
       "new"},
      {"a replacement never committed", "F",
       [this] {
         put("F", "old", FileMode::kCreate, true);
         put("F", "new", FileMode::kReplace, false);
       },
       "old"},
      {"a removal whose directory was not flushed", "F",
       [this] {
         put("F", "kept", FileMode::kCreate, true);
         ASSERT_TRUE(dos_remove(scratch() + "F"));
       },
       "kept"},
      {"a made directory's file flushed", "D/F",
       [this] {
         ASSERT_TRUE(dos_make_directory(scratch() + "D"));
         put("D/F", "data", FileMode::kCreateNew, true);
       },
       "data"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::error_code ignored;
    fs::remove_all(scratch() + "D", ignored);
    fs::remove(scratch() + "F", ignored);
    EXPECT_EQ(after_cut(c.name, c.work), c.survives);
  }
}

TEST_F(PowerCutDiskTest, AnUnflushedRenameOrDirectoryIsUndone) {
  write_file("OLD", "moved");
  write_file("NEW", "was here");
  const auto renamed = after_cut("NEW", [&] {
    const std::string from = scratch() + "OLD", to = scratch() + "NEW";
    machine().power_cut_disk->before_rename(from, to);
    ASSERT_EQ(std::rename(from.c_str(), to.c_str()), 0);
  });
  EXPECT_EQ(renamed, "was here");
  EXPECT_EQ(qx_test::read_file(scratch() + "OLD"), "moved");
  const auto made = after_cut("D", [&] {
    fs::create_directory(scratch() + "D");
    machine().power_cut_disk->made_directory(scratch() + "D");
  });
  EXPECT_EQ(made, std::nullopt);
}

// Unflushed appends to a flushed file end in one of the ways a disk loses them: none or
// all of them, or the data from a sector boundary on, perhaps with that sector torn (its
// first bytes new, then zeros where it was never written).
TEST_F(PowerCutDiskTest, UnflushedDataIsLostWhollyFromASectorOrTorn) {
  const std::string flushed(700, 'f'), appended(3000, 'a');
  std::set<std::string> ways;
  for (uint32_t seed = 1; seed <= 24; ++seed) {
    SCOPED_TRACE(seed);
    write_file("F", "");
    const auto left = after_cut(
        "F",
        [&] {
          put("F", flushed, FileMode::kAppend, true);
          put("F", appended, FileMode::kAppend, false);
        },
        seed);
    ASSERT_TRUE(left.has_value());
    ASSERT_GE(left->size(), flushed.size());
    ASSERT_LE(left->size(), flushed.size() + appended.size());
    EXPECT_EQ(left->substr(0, flushed.size()), flushed);
    const std::string tail = left->substr(flushed.size());
    const size_t new_bytes = tail.find_first_not_of('a');
    const size_t zeros = new_bytes == std::string::npos ? 0 : tail.size() - new_bytes;
    EXPECT_EQ(tail.find_first_not_of('\0', tail.size() - zeros), std::string::npos) << "garbage";
    if (tail.empty()) {
      ways.insert("none");
    } else if (tail.size() == appended.size() && zeros == 0) {
      ways.insert("all");
    } else if (zeros == 0) {
      EXPECT_EQ(left->size() % kSectorBytes, 0u) << "cut inside a sector";
      ways.insert("cut");
    } else {
      EXPECT_TRUE(left->size() % kSectorBytes == 0 ||
                  left->size() == flushed.size() + appended.size())
          << "torn past its sector";
      ways.insert("torn");
    }
  }
  EXPECT_EQ(ways, (std::set<std::string>{"all", "cut", "none", "torn"}));
}

}  // namespace
}  // namespace platform
