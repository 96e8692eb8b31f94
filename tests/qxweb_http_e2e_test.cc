// qxweb's HTTP routes against the files of a real qx run: every route, the station's
// own files raw and as PNG and FITS, the events that follow the status file, requests
// that try to leave the station's directories (refused with 404 and logged), a read-only
// server, the token, and a few clients at once.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <thread>

#include "tests/param_names.h"
#include "tests/qxweb_fixture.h"

namespace qx_test {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using testing::HasSubstr;

constexpr const char* kNight = "2026-03-15";

class QxwebHttpTest : public QxwebTest {
 protected:
  void SetUp() override {
    QxwebTest::SetUp();
    run_station();
    web_ = start_qxweb();
    ASSERT_NE(web_, nullptr);
    status_ = json::parse(read_file(scratch() + "LOG/QX_STATUS.JSON"));
  }
  std::unique_ptr<BackgroundProcess> web_;
  json status_;
};

TEST_F(QxwebHttpTest, PageStatusImagesAndPictures) {
  auto c = client();
  auto page = c->Get("/");
  ASSERT_TRUE(page);
  EXPECT_EQ(page->status, 200);
  EXPECT_THAT(page->body, HasSubstr("EventSource"));
  EXPECT_THAT(page->body, Not(HasSubstr("http://"))) << "the page fetches nothing from elsewhere";
  EXPECT_THAT(page->body, Not(HasSubstr("https://")));

  auto status = c->Get("/api/status");
  ASSERT_TRUE(status);
  EXPECT_EQ(status->status, 200);
  EXPECT_EQ(json::parse(status->body), status_);

  auto images = c->Get(std::string("/api/images?night=") + kNight);
  ASSERT_TRUE(images);
  const json listed = json::parse(images->body);
  EXPECT_EQ(listed["night"], kNight);
  ASSERT_EQ(listed["images"].size(), 2u) << listed.dump(1);
  EXPECT_EQ(listed["images"][0]["file"], status_["cameras"][0]["last_image"]["file"]);
  EXPECT_EQ(listed["images"][1]["file"], status_["cameras"][1]["last_image"]["file"]);
  EXPECT_EQ(listed["images"][1]["camera"], 1);
  // Without a night: the station clock's; another night has none; a bad one is refused.
  EXPECT_EQ(json::parse(c->Get("/api/images")->body), listed);
  EXPECT_TRUE(json::parse(c->Get("/api/images?night=2026-03-14")->body)["images"].empty());
  EXPECT_EQ(c->Get("/api/images?night=March")->status, 400);

  int width = 0, height = 0;
  for (const char* path : {"/api/latest/0.png", "/api/latest/1.png"}) {
    auto png = c->Get(path);
    ASSERT_TRUE(png);
    ASSERT_EQ(png->status, 200) << path << png->body;
    ASSERT_TRUE(png_size(png->body, &width, &height)) << path;
    EXPECT_EQ(width, 256) << path;  // 2 x 2 binning, with the caption under it
    EXPECT_GT(height, 256) << path;
  }
  auto keogram = c->Get("/api/keogram.png?camera=1&filter=1");
  ASSERT_EQ(keogram->status, 200);
  EXPECT_TRUE(png_size(keogram->body, &width, &height));
  EXPECT_EQ(c->Get("/api/keogram.png?camera=1&filter=4")->status, 404);
  auto chart = c->Get(std::string("/api/chart.png?night=") + kNight);
  ASSERT_EQ(chart->status, 200);
  EXPECT_TRUE(png_size(chart->body, &width, &height));
  EXPECT_EQ(c->Get("/api/chart.png?night=2026-01-01")->status, 404);
  // No graphics screen was shown in this run.
  EXPECT_EQ(c->Get("/api/screen.png")->status, 404);
  std::ofstream(scratch() + "LOG/QX_SCREEN.PNG") << "\x89PNG\r\n\x1a\n";
  EXPECT_EQ(c->Get("/api/screen.png")->status, 200);
}

TEST_F(QxwebHttpTest, StationFilesRawPngAndFits) {
  auto c = client();
  const std::string file = status_["cameras"][1]["last_image"]["file"];  // compressed
  auto raw = c->Get("/files/images/" + file);
  ASSERT_EQ(raw->status, 200);
  EXPECT_EQ(raw->body, read_file(scratch() + "IMAGES/" + file));
  auto png = c->Get("/files/images/" + file + "?as=png");
  ASSERT_EQ(png->status, 200);
  int width, height;
  EXPECT_TRUE(png_size(png->body, &width, &height));
  auto fits = c->Get("/files/images/" + file + "?as=fits");
  ASSERT_EQ(fits->status, 200);
  EXPECT_EQ(fits->body.substr(0, 6), "SIMPLE");
  EXPECT_EQ(fits->body.size() % 2880, 0u);
  EXPECT_THAT(fits->body, HasSubstr("SITELAT")) << "the site of the station's status";
  EXPECT_EQ(c->Get("/files/logs/QX_CMND.LOG")->body, read_file(scratch() + "LOG/QX_CMND.LOG"));
  EXPECT_EQ(c->Get("/files/files/QX_DATA.DAT")->status, 200);
  EXPECT_EQ(c->Get("/files/logs/QX_CMND.LOG?as=png")->status, 415);
  EXPECT_EQ(c->Get("/files/logs/nothing.txt")->status, 404);
}

struct Attempt {
  const char* name;
  const char* target;
};

const Attempt kAttempts[] = {
    {"dot dot", "/files/logs/../FILES/QX_START.DAT"},
    {"dot dot at the end", "/files/images/AURORAL/.."},
    {"encoded dots", "/files/logs/%2e%2e/FILES/QX_START.DAT"},
    {"encoded slash", "/files/logs/..%2fFILES%2fQX_START.DAT"},
    {"upper case encoding", "/files/logs/%2E%2E%2FFILES/QX_START.DAT"},
    {"double encoding", "/files/logs/%252e%252e/FILES/QX_START.DAT"},
    {"encoded NUL", "/files/logs/QX_CMND.LOG%00.png"},
    {"backslash", "/files/logs/..%5cFILES%5cQX_START.DAT"},
    {"absolute", "/files/logs//etc/passwd"},
    {"symbolic link out", "/files/logs/outside"},
    {"other tree", "/files/etc/passwd"},
};

class QxwebTraversalTest : public QxwebHttpTest, public testing::WithParamInterface<Attempt> {};

TEST_P(QxwebTraversalTest, RefusedWith404AndLogged) {
  fs::create_symlink("/etc/passwd", scratch() + "LOG/outside");
  const Attempt& a = GetParam();
  // A raw socket request, so that nothing on the way normalises the target.
  httplib::Client c("127.0.0.1", port());
  auto res = c.Get(a.target);
  ASSERT_TRUE(res) << a.target;
  EXPECT_EQ(res->status, 404) << a.target;
  EXPECT_THAT(res->body, Not(HasSubstr("root:")));
  if (std::string(a.name) != "other tree") {
    EXPECT_TRUE(web_->wait_for_output([&](const std::string& output) {
      return output.find("qxweb: refused GET") != std::string::npos;
    })) << a.target;
  }
}

void PrintTo(const Attempt& a, std::ostream* os) { *os << a.target; }

INSTANTIATE_TEST_SUITE_P(Attempts, QxwebTraversalTest, testing::ValuesIn(kAttempts),
                         CaseNamedBy<&Attempt::name>());

TEST_F(QxwebHttpTest, ReadOnly) {
  const Files before = station_files();
  auto c = client();
  for (const std::string path : {"/api/status", "/files/logs/QX_CMND.LOG", "/"}) {
    auto post = c->Post(path, "x", "text/plain");
    ASSERT_TRUE(post);
    EXPECT_GE(post->status, 400) << path;
    auto del = c->Delete(path);
    ASSERT_TRUE(del);
    EXPECT_GE(del->status, 400) << path;
  }
  EXPECT_TRUE(station_files() == before);
}

// The events follow the file: a new document the station writes reaches a listener.
TEST_F(QxwebHttpTest, EventsFollowTheStatusFile) {
  std::string received;
  std::atomic<bool> replaced{false};
  std::thread listener([&] {
    auto c = client();
    c->Get("/api/events", [&](const char* data, size_t size) {
      received.append(data, size);
      // The first event is the document there now; the second the one written since.
      size_t events = 0;
      for (size_t at = received.find("event: status"); at != std::string::npos;
           at = received.find("event: status", at + 1))
        ++events;
      return events < 2 && !(replaced && received.size() > 1 << 20);
    });
  });
  ASSERT_TRUE(eventually([&] { return received.find("event: status") != std::string::npos; }));
  json changed = status_;
  changed["written"] = "2026-03-15T23:59:59Z";
  std::ofstream(scratch() + "LOG/QX_STATUS.JSON.new") << changed.dump();
  fs::rename(scratch() + "LOG/QX_STATUS.JSON.new", scratch() + "LOG/QX_STATUS.JSON");
  replaced = true;
  listener.join();
  EXPECT_THAT(received, HasSubstr("2026-03-15T23:59:59Z"));
}

TEST_F(QxwebHttpTest, SeveralClientsAtOnceEachGetWholeAnswers) {
  std::vector<std::thread> clients;
  std::atomic<int> good{0};
  const std::string expected = read_file(scratch() + "LOG/QX_STATUS.JSON");
  for (int n = 0; n < 6; ++n) {
    clients.emplace_back([&] {
      auto c = client();
      for (int i = 0; i < 10; ++i) {
        auto status = c->Get("/api/status");
        auto png = c->Get("/api/latest/0.png");
        int w, h;
        if (status && status->body == expected && png && png_size(png->body, &w, &h)) ++good;
      }
    });
  }
  for (auto& t : clients) t.join();
  EXPECT_EQ(good, 60);
}

class QxwebTokenTest : public QxwebTest {};

TEST_F(QxwebTokenTest, BeyondLoopbackOnlyWithAToken) {
  run_station("sel 0 type 1 scale 1000 expose 1 rd wthd\n");
  auto refused = std::make_unique<BackgroundProcess>(
      "open", program_path("qxweb"), std::vector<std::string>{"--listen", "0.0.0.0:0"}, scratch(),
      station_env());
  EXPECT_TRUE(eventually([&] { return !refused->running(); }));
  EXPECT_EQ(refused->stop(), 2);
  EXPECT_THAT(refused->err(), HasSubstr("needs --token FILE"));

  std::ofstream(scratch() + "token") << "s3cret-token\n";
  auto web = start_qxweb({"--token", scratch() + "token"});
  ASSERT_NE(web, nullptr);
  auto c = client();
  EXPECT_EQ(c->Get("/api/status")->status, 401);
  EXPECT_EQ(c->Get("/api/status", {{"Authorization", "Bearer s3cret-tokex"}})->status, 401);
  EXPECT_EQ(c->Get("/api/status", {{"Authorization", "Bearer s3cret-token-and-more"}})->status,
            401);
  EXPECT_EQ(c->Get("/api/status", {{"Authorization", "Bearer s3cret-token"}})->status, 200);
  EXPECT_EQ(c->Get("/api/status?token=s3cret-token")->status, 200);
  EXPECT_EQ(c->Get("/files/logs/QX_CMND.LOG")->status, 401);
  EXPECT_THAT(web->err(), HasSubstr("no valid token"));
}

}  // namespace
}  // namespace qx_test
