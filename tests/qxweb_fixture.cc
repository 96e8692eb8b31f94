// qxweb fixture.
#include "tests/qxweb_fixture.h"

#include <gtest/gtest.h>

#include <regex>

namespace qx_test {

void QxwebTest::run_station(const std::string& lines) {
  const RunResult run = run_piped("qx", {}, lines, env());
  ASSERT_EQ(run.status, 255) << run.out << run.err;
}

std::map<std::string, std::string> QxwebTest::station_env() const {
  return {{"QX_LOG", scratch() + "LOG"},
          {"QX_IMAGE", scratch() + "IMAGES"},
          {"QX_FILES", scratch() + "FILES"}};
}

std::unique_ptr<BackgroundProcess> QxwebTest::start_qxweb(std::vector<std::string> args,
                                                          const std::string& name) {
  if (std::find(args.begin(), args.end(), "--listen") == args.end()) {
    args.push_back("--listen");
    args.push_back("127.0.0.1:0");
  }
  auto web = std::make_unique<BackgroundProcess>(name, program_path("qxweb"), args, scratch(),
                                                 station_env());
  static const std::regex kServing(R"(serving on http://[^:]+:(\d+)/)");
  std::smatch match;
  const bool serving = web->wait_for_output(
      [&](const std::string& output) { return std::regex_search(output, match, kServing); });
  EXPECT_TRUE(serving) << web->out() << web->err();
  if (!serving) return nullptr;
  const std::string output = web->out();
  std::regex_search(output, match, kServing);
  port_ = std::stoi(match[1]);
  return web;
}

std::unique_ptr<httplib::Client> QxwebTest::client() const {
  auto c = std::make_unique<httplib::Client>("127.0.0.1", port_);
  c->set_read_timeout(std::chrono::seconds(30));
  return c;
}

bool png_size(const std::string& bytes, int* width, int* height) {
  static const std::string kMagic = "\x89PNG\r\n\x1a\n";
  if (bytes.size() < 24 || bytes.compare(0, kMagic.size(), kMagic) != 0) return false;
  auto be32 = [&](size_t at) {
    return int(uint8_t(bytes[at])) << 24 | int(uint8_t(bytes[at + 1])) << 16 |
           int(uint8_t(bytes[at + 2])) << 8 | int(uint8_t(bytes[at + 3]));
  };
  *width = be32(16);
  *height = be32(20);
  return true;
}

}  // namespace qx_test
