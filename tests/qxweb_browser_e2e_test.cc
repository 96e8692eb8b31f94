// The dashboard in a real browser: Debian's headless Chromium, driven by chromedriver,
// loads the page from a running qxweb beside a running qx (on its virtual clock, waiting at
// its prompt). Both cameras' images, the keogram and the temperature chart are drawn; a new
// image the station files appears on the page without a reload; the page's screenshot is
// kept (QX_SCREENSHOT=FILE copies it there, as the README's was made).
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>

#include "tests/qxweb_fixture.h"
#include "tests/temp_dir.h"

namespace qx_test {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

constexpr const char* kChromium = "/usr/bin/chromium";
constexpr const char* kDriver = "/usr/bin/chromedriver";

std::string base64_decode(const std::string& text) {
  static const std::string kAlphabet =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  uint32_t bits = 0;
  int count = 0;
  for (char c : text) {
    const size_t v = kAlphabet.find(c);
    if (v == std::string::npos) continue;  // '=' and line ends
    bits = bits << 6 | uint32_t(v);
    count += 6;
    if (count >= 8) {
      count -= 8;
      out += char((bits >> count) & 0xFF);
    }
  }
  return out;
}

// A WebDriver session of chromedriver's: the few commands the test needs.
class Browser {
 public:
  Browser(int port, const std::string& profile) : driver_("127.0.0.1", port) {
    driver_.set_read_timeout(std::chrono::seconds(60));
    json args = {"--headless",
                 "--disable-gpu",
                 "--no-first-run",
                 "--disable-background-networking",
                 "--disable-component-update",
                 "--disable-sync",
                 "--disable-dev-shm-usage",
                 "--window-size=1400,1300",
                 "--user-data-dir=" + profile};
    if (geteuid() == 0) args.push_back("--no-sandbox");
    const json request = {{"capabilities",
                           {{"alwaysMatch",
                             {{"browserName", "chrome"},
                              {"goog:chromeOptions", {{"binary", kChromium}, {"args", args}}}}}}}};
    const json answer = post("/session", request);
    session_ = answer["value"].value("sessionId", "");
    EXPECT_FALSE(session_.empty()) << answer.dump();
  }
  ~Browser() {
    if (!session_.empty()) driver_.Delete("/session/" + session_);
  }
  bool ready() const { return !session_.empty(); }
  void open(const std::string& url) { post(path("/url"), {{"url", url}}); }
  json run(const std::string& script) {
    return post(path("/execute/sync"), {{"script", script}, {"args", json::array()}})["value"];
  }
  std::string screenshot() {
    auto res = driver_.Get(path("/screenshot"));
    if (!res) return "";
    return base64_decode(json::parse(res->body)["value"].get<std::string>());
  }

 private:
  std::string path(const std::string& command) const { return "/session/" + session_ + command; }
  json post(const std::string& where, const json& body) {
    auto res = driver_.Post(where, body.dump(), "application/json");
    if (!res) return json::object({{"value", json::object()}});
    json answer = json::parse(res->body, nullptr, false);
    return answer.is_discarded() ? json::object({{"value", json::object()}}) : answer;
  }
  httplib::Client driver_;
  std::string session_;
};

// What the page shows: for each picture, whether it is drawn and what for.
constexpr const char* kPictures = R"(
  const out = {};
  for (const id of ['image0', 'image1', 'keogram', 'chart', 'screen']) {
    const img = document.getElementById(id);
    out[id] = {drawn: img.complete && img.naturalWidth > 0, key: img.dataset.drawn || ''};
  }
  out.loaded = window.qxLoadedOnce === undefined ? 'fresh' : 'kept';
  return out;)";

class QxwebBrowserTest : public QxwebTest {};

TEST_F(QxwebBrowserTest, DashboardDrawsEverythingAndFollowsTheStation) {
  if (!fs::exists(kChromium) || !fs::exists(kDriver))
    GTEST_SKIP() << "Debian's chromium and chromium-driver are not installed";
  PtySession station("qx", {}, env());
  ASSERT_TRUE(station.wait_for("\r\n*", 60)) << station.screen();
  // Both cameras' first images, the sensors sampled for a few minutes, and the graphics
  // screen's picture once.
  station.type(
      "sel 0 type 1 scale 1000 sfw 2 expose 1 rd wthd sel 1 type 1 scale 1000 sfw 1 expose 1 rd "
      "wthd sleep 400 sel 0 expose 1 rd wthd print 101\r");
  ASSERT_TRUE(station.wait_for("\r\n101\r\n", 60)) << station.screen();
  station.type("\x1b[C");
  ASSERT_TRUE(station.wait_for("(Left arrow returns to the console)", 60)) << station.screen();
  station.type("view\r");
  ASSERT_TRUE(eventually([&] { return fs::exists(scratch() + "LOG/QX_SCREEN.PNG"); }));
  station.type("\x1b[D");

  auto web = start_qxweb();
  ASSERT_NE(web, nullptr);
  const int driver_port = free_port();
  BackgroundProcess driver("chromedriver", kDriver, {"--port=" + std::to_string(driver_port)},
                           scratch());
  ASSERT_TRUE(driver.wait_for_output([](const std::string& out) {
    return out.find("started successfully") != std::string::npos;
  })) << driver.out();
  TempDir profile("qx-chromium");
  Browser browser(driver_port, profile.path());
  ASSERT_TRUE(browser.ready());
  browser.open("http://127.0.0.1:" + std::to_string(port()) + "/");

  json shown;
  auto all_drawn = [&] {
    shown = browser.run(kPictures);
    for (const char* id : {"image0", "image1", "keogram", "chart", "screen"})
      if (!shown[id].value("drawn", false)) return false;
    return true;
  };
  ASSERT_TRUE(eventually(all_drawn, 60)) << shown.dump(1);
  const json before = json::parse(read_file(scratch() + "LOG/QX_STATUS.JSON"));
  EXPECT_EQ(shown["image0"]["key"], before["cameras"][0]["last_image"]["file"]);
  EXPECT_EQ(shown["image1"]["key"], before["cameras"][1]["last_image"]["file"]);
  const std::string shot = browser.screenshot();
  int width = 0, height = 0;
  ASSERT_TRUE(png_size(shot, &width, &height));
  EXPECT_GE(width, 1000);
  std::ofstream(scratch() + "dashboard.png", std::ios::binary) << shot;
  if (const char* keep = std::getenv("QX_SCREENSHOT"))
    fs::copy_file(scratch() + "dashboard.png", keep, fs::copy_options::overwrite_existing);

  // A new image: the page shows it without being loaded again.
  browser.run("window.qxLoadedOnce = true; return 0;");
  station.type("sel 0 expose 1 rd wthd print 102\r");
  ASSERT_TRUE(station.wait_for("\r\n102\r\n", 60)) << station.screen();
  const std::string newest =
      json::parse(read_file(scratch() + "LOG/QX_STATUS.JSON"))["cameras"][0]["last_image"]["file"];
  ASSERT_NE(newest, before["cameras"][0]["last_image"]["file"]);
  EXPECT_TRUE(eventually(
      [&] {
        shown = browser.run(kPictures);
        return shown["image0"]["key"] == newest && shown["keogram"]["key"] == newest;
      },
      60))
      << shown.dump(1);
  EXPECT_EQ(shown["loaded"], "kept");
  station.type("stop\r");
  EXPECT_EQ(station.wait_exit(60), 255);
}

}  // namespace
}  // namespace qx_test
