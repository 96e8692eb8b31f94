// qxfile over a night's files on all cores, as a user runs it: the lines on standard
// output, the messages, the exit status and every output file are those of one core, in
// the files' order; and the cores worked on are those the process may use.
#include <gtest/gtest.h>
#include <sched.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "qxfile/batch.h"
#include "tests/program_runner.h"
#include "tests/station_image_files.h"
#include "tests/temp_dir.h"

namespace qx_test {
namespace {

namespace fs = std::filesystem;

std::string replace_all(std::string text, const std::string& from, const std::string& to) {
  for (size_t at = 0; (at = text.find(from, at)) != std::string::npos; at += to.size())
    text.replace(at, from.size(), to);
  return text;
}

std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines;
  for (size_t at = 0, end; (end = text.find('\n', at)) != std::string::npos; at = end + 1)
    lines.push_back(text.substr(at, end - at));
  return lines;
}

TEST(QxfileManyFilesE2E, AllCoresGiveWhatOneGivesInTheFilesOrder) {
  TempDir temp("qxfile-many");
  const std::string dir = temp.path();
  // 48 images of a night, raw and compressed; every seventh compressed one cut short, and
  // one name of a file that is not there.
  std::vector<std::string> raw, packed;
  for (int i = 0; i < 48; ++i) {
    raw.push_back(write_station_image(dir + "/raw", night_image(i, 1260, 2), i, false));
    packed.push_back(write_station_image(dir + "/packed", night_image(i, 1260, 2), i, true));
    if (i % 7 == 3) {
      std::vector<uint8_t> stream = read_bytes(packed.back());
      stream.resize(stream.size() / 2);
      write_bytes(packed.back(), stream);
    }
  }
  packed.insert(packed.begin() + 20, dir + "/packed/N1502030.999");
  struct Case {
    const char* command;
    const std::vector<std::string>* files;
    int status;
  };
  for (const Case& c : {Case{"compress", &raw, 0}, Case{"expand", &packed, 1}}) {
    SCOPED_TRACE(c.command);
    std::vector<std::string> one_args = {"-j", "1", c.command, "-o", dir + "/one"};
    std::vector<std::string> all_args = {"-j", "8", c.command, "-o", dir + "/all"};
    one_args.insert(one_args.end(), c.files->begin(), c.files->end());
    all_args.insert(all_args.end(), c.files->begin(), c.files->end());
    RunResult one = run_piped("qxfile", one_args, "", {}, 300);
    RunResult all = run_piped("qxfile", all_args, "", {}, 300);
    EXPECT_EQ(one.status, c.status) << one.err;
    EXPECT_EQ(all.status, one.status);
    EXPECT_EQ(replace_all(all.out, dir + "/all/", dir + "/one/"), one.out);
    EXPECT_EQ(all.err, one.err);
    // A line for each file that went well and a message for each that failed, both in
    // the files' order.
    std::vector<std::string> out_lines = lines_of(one.out), err_lines = lines_of(one.err);
    size_t next_out = 0, next_err = 0;
    for (const std::string& file : *c.files) {
      if (next_err < err_lines.size() &&
          err_lines[next_err].rfind("qxfile: " + file + ": ", 0) == 0)
        ++next_err;
      else if (next_out < out_lines.size() && out_lines[next_out].rfind(file + " -> ", 0) == 0)
        ++next_out;
      else
        ADD_FAILURE() << file << ": no line in its place";
    }
    EXPECT_EQ(next_out, out_lines.size());
    EXPECT_EQ(next_err, err_lines.size());
    EXPECT_EQ(err_lines.size(), c.status ? 8u : 0u);  // the seven cut, the one missing
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir + "/one")) {
      names.push_back(entry.path().filename());
      EXPECT_TRUE(read_bytes(entry.path()) ==
                  read_bytes(dir + "/all/" + entry.path().filename().string()))
          << entry.path();
    }
    EXPECT_EQ(names.size(), out_lines.size());
    fs::remove_all(dir + "/one");
    fs::remove_all(dir + "/all");
  }
}

// The default count of files worked on at once follows the cores the process may use.
TEST(QxfileManyFilesE2E, TheWorkersFollowTheCoresAllowed) {
  cpu_set_t allowed;
  ASSERT_EQ(sched_getaffinity(0, sizeof allowed, &allowed), 0);
  std::vector<int> cores;
  for (int c = 0; c < CPU_SETSIZE && cores.size() < 3; ++c)
    if (CPU_ISSET(c, &allowed)) cores.push_back(c);
  for (size_t take = 1; take <= cores.size(); ++take) {
    unsigned counted = 0;
    std::thread([&] {  // a thread of its own, whose affinity alone is narrowed
      cpu_set_t some;
      CPU_ZERO(&some);
      for (size_t i = 0; i < take; ++i) CPU_SET(cores[i], &some);
      if (sched_setaffinity(0, sizeof some, &some) == 0) counted = qxfile::all_cores();
    })
        .join();
    EXPECT_EQ(counted, take);
  }
}

}  // namespace
}  // namespace qx_test
