// qxweb on a real broker: Debian's mosquitto on a free loopback port, three stations'
// publishers (three status files, three qxweb), mosquitto_sub and the fleet view seeing all
// three, the broker stopped and started again with the publishers reconnecting and
// republishing, the will marking a killed publisher offline, image and alarm events, the
// alarm command with the alarm in its environment only, and a broker that wants a password.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <pwd.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>

#include "tests/external_tools.h"
#include "tests/qxweb_fixture.h"

namespace qx_test {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using testing::HasSubstr;

constexpr const char* kBroker = "/usr/sbin/mosquitto";

// A mosquitto of the test's own: its configuration in the scratch directory, listening on
// 127.0.0.1 only, nothing kept across a restart.
class Broker {
 public:
  Broker(const std::string& dir, int port, const std::string& extra) : dir_(dir), port_(port) {
    // Started by root, mosquitto would become the user "mosquitto", who cannot read the
    // test's private directory: it stays the test's own user.
    const passwd* user = getpwuid(geteuid());
    std::ofstream(dir + "/mosquitto.conf") << "listener " << port << " 127.0.0.1\n"
                                           << "persistence false\n"
                                           << "user " << (user ? user->pw_name : "root") << "\n"
                                           << extra;
    start();
  }
  void start() {
    process_ = std::make_unique<BackgroundProcess>(
        "mosquitto", kBroker, std::vector<std::string>{"-c", dir_ + "/mosquitto.conf"}, dir_);
    EXPECT_TRUE(process_->wait_for_output([](const std::string& log) {
      return log.find("running") != std::string::npos;
    })) << process_->err();
  }
  void stop() { process_->stop(); }
  int port() const { return port_; }

 private:
  std::string dir_;
  int port_;
  std::unique_ptr<BackgroundProcess> process_;
};

class QxwebMqttTest : public QxwebTest {
 protected:
  void SetUp() override {
    QxwebTest::SetUp();
    if (!fs::exists(kBroker) ||
        run_shell("mosquitto_sub --help >/dev/null 2>&1; test $? -le 1").status != 0)
      GTEST_SKIP() << "mosquitto and mosquitto-clients are not installed";
    run_station("sel 0 type 1 scale 1000 sfw 2 expose 1 rd wthd\n");
    template_ = json::parse(read_file(scratch() + "LOG/QX_STATUS.JSON"));
  }
  // A station directory NAME holding a status document of that location.
  std::string station(const std::string& name, json document = nullptr) {
    if (document.is_null()) document = template_;
    document["station"]["location"] = name;
    const std::string dir = scratch() + name;
    fs::create_directories(dir + "/logs");
    std::ofstream(dir + "/logs/QX_STATUS.JSON.new") << document.dump();
    fs::rename(dir + "/logs/QX_STATUS.JSON.new", dir + "/logs/QX_STATUS.JSON");
    return dir;
  }
  std::unique_ptr<BackgroundProcess> publisher(const std::string& dir, int port,
                                               std::vector<std::string> extra = {}) {
    std::vector<std::string> args{"--station",   dir,      "--listen",
                                  "127.0.0.1:0", "--mqtt", "127.0.0.1:" + std::to_string(port)};
    args.insert(args.end(), extra.begin(), extra.end());
    return std::make_unique<BackgroundProcess>(fs::path(dir).filename().string(),
                                               program_path("qxweb"), args, scratch());
  }
  // mosquitto_sub's output: the first `count` messages on `topic` (with their topics).
  std::string receive(int port, const std::string& topic, int count,
                      const std::string& login = "") {
    return run_shell("mosquitto_sub -h 127.0.0.1 -p " + std::to_string(port) + login + " -t " +
                     shell_quote(topic) + " -v -C " + std::to_string(count) + " -W 60")
        .output;
  }
  // Whether the retained messages on `topic` come from every one of `topics` within a
  // minute (a publisher that is still connecting shows up on a later try).
  bool retained_from_all(int port, const std::string& topic,
                         const std::vector<std::string>& topics) {
    return eventually(
        [&] {
          const std::string seen =
              run_shell("mosquitto_sub -h 127.0.0.1 -p " + std::to_string(port) + " -t " +
                        shell_quote(topic) + " -v --retained-only -W 3")
                  .output;
          return std::all_of(topics.begin(), topics.end(), [&](const std::string& t) {
            return seen.find(t + " ") != std::string::npos;
          });
        },
        60);
  }
  json template_;
};

// The third publisher names its own prefix.
const std::vector<std::string> kThree = {"qx/north-ridge/status", "qx/south-hut/status",
                                         "qx/fell-3/status"};

TEST_F(QxwebMqttTest, ThreeStationsSeenAllThroughABrokerRestart) {
  Broker broker(scratch(), free_port(), "allow_anonymous true\n");
  std::vector<std::unique_ptr<BackgroundProcess>> publishers;
  publishers.push_back(publisher(station("north ridge"), broker.port()));
  publishers.push_back(publisher(station("south hut"), broker.port()));
  publishers.push_back(
      publisher(station("east fell"), broker.port(), {"--topic-prefix", "qx/fell-3"}));

  EXPECT_TRUE(retained_from_all(broker.port(), "qx/+/status", kThree));
  EXPECT_THAT(receive(broker.port(), "qx/south-hut/state", 1), HasSubstr("online"));

  auto fleet =
      start_qxweb({"--fleet", "--mqtt", "127.0.0.1:" + std::to_string(broker.port())}, "fleet");
  ASSERT_NE(fleet, nullptr);
  auto c = client();
  auto online = [&](size_t stations) {
    auto res = c->Get("/api/fleet");
    if (!res || res->status != 200) return false;
    const json f = json::parse(res->body);
    size_t up = 0;
    for (const json& s : f["stations"])
      if (s["online"] == true && s["status"]["format"] == "qx-status") ++up;
    return up == stations;
  };
  EXPECT_TRUE(eventually([&] { return online(3); }, 60)) << c->Get("/api/fleet")->body;
  EXPECT_THAT(c->Get("/")->body, HasSubstr("/api/fleet"));

  // The broker goes away and comes back empty (nothing persisted): the publishers
  // reconnect and republish, and the fleet view subscribes again.
  broker.stop();
  broker.start();
  EXPECT_TRUE(retained_from_all(broker.port(), "qx/+/status", kThree));
  EXPECT_TRUE(eventually([&] { return online(3); }, 60)) << c->Get("/api/fleet")->body;

  // A publisher killed outright: its will says it is offline.
  kill(publishers[1]->pid(), SIGKILL);
  EXPECT_TRUE(eventually([&] { return online(2); }, 60));
  EXPECT_THAT(receive(broker.port(), "qx/south-hut/state", 1), HasSubstr("offline"));
  // One stopped in order says so itself.
  publishers[2]->stop();
  EXPECT_THAT(receive(broker.port(), "qx/fell-3/state", 1), HasSubstr("offline"));
}

TEST_F(QxwebMqttTest, ImageAndAlarmEventsAndTheAlarmCommand) {
  Broker broker(scratch(), free_port(), "allow_anonymous true\n");
  const std::string dir = station("north ridge");
  // The alarm command sees the alarm in its environment only; the text's shell words
  // stay words.
  const std::string record = scratch() + "alarm.txt";
  auto pub = publisher(dir, broker.port(),
                       {"--on-alarm",
                        "printf '%s|%s|%s|%s\\n' \"$QX_ALARM_EVENT\" \"$QX_ALARM_KIND\" "
                        "\"$QX_ALARM_TEXT\" \"$QX_STATION\" >> " +
                            shell_quote(record)});
  ASSERT_THAT(receive(broker.port(), "qx/north-ridge/status", 1), HasSubstr("qx-status"));
  BackgroundProcess events("events", "mosquitto_sub",
                           {"-h", "127.0.0.1", "-p", std::to_string(broker.port()), "-v", "-t",
                            "qx/north-ridge/image", "-t", "qx/north-ridge/alarm"},
                           scratch());
  // Wait until the subscriber is in: it then gets the retained status too.
  BackgroundProcess ready("ready", "mosquitto_sub",
                          {"-h", "127.0.0.1", "-p", std::to_string(broker.port()), "-t",
                           "qx/north-ridge/status", "-C", "1", "-W", "60"},
                          scratch());
  ASSERT_TRUE(eventually([&] { return !ready.running(); }, 60));

  json next = template_;
  next["cameras"][0]["last_image"]["file"] = "AURORAL/CAM0/FILT2/A1502001.001";
  next["alarms"] = json::array({{{"kind", "disk_low"},
                                 {"camera", nullptr},
                                 {"since", "2026-03-15T21:40:00Z"},
                                 {"text", "$(touch " + scratch() + "pwned) 50 MB free"}}});
  next["written"] = "2026-03-15T21:40:01Z";
  station("north ridge", next);
  ASSERT_TRUE(events.wait_for_output(
      [](const std::string& out) {
        return out.find("qx/north-ridge/image ") != std::string::npos &&
               out.find("qx/north-ridge/alarm ") != std::string::npos;
      },
      60))
      << events.out();
  EXPECT_THAT(events.out(), HasSubstr("A1502001.001"));
  EXPECT_THAT(events.out(), HasSubstr("\"event\":\"start\""));
  ASSERT_TRUE(eventually([&] { return fs::exists(record); }, 60));
  EXPECT_TRUE(eventually([&] { return read_file(record).find('\n') != std::string::npos; }));
  EXPECT_EQ(read_file(record),
            "start|disk_low|$(touch " + scratch() + "pwned) 50 MB free|north-ridge\n");
  EXPECT_FALSE(fs::exists(scratch() + "pwned"));

  // The alarm ends.
  next["alarms"] = json::array();
  next["written"] = "2026-03-15T21:45:00Z";
  station("north ridge", next);
  EXPECT_TRUE(events.wait_for_output(
      [](const std::string& out) { return out.find("\"event\":\"end\"") != std::string::npos; },
      60))
      << events.out();
  EXPECT_TRUE(
      eventually([&] { return read_file(record).find("end|disk_low") != std::string::npos; }));
}

TEST_F(QxwebMqttTest, ABrokerThatWantsAPassword) {
  const std::string passwords = scratch() + "passwords";
  ASSERT_EQ(
      run_shell("mosquitto_passwd -b -c " + shell_quote(passwords) + " station s3cret").status, 0);
  Broker broker(scratch(), free_port(), "allow_anonymous false\npassword_file " + passwords + "\n");
  std::ofstream(scratch() + "login") << "station\ns3cret\n";
  auto good =
      publisher(station("north ridge"), broker.port(), {"--mqtt-credentials", scratch() + "login"});
  auto bad = publisher(station("south hut"), broker.port());
  EXPECT_THAT(receive(broker.port(), "qx/+/status", 1, " -u station -P s3cret"),
              HasSubstr("qx/north-ridge/status "));
  EXPECT_TRUE(bad->wait_for_output(
      [](const std::string& out) {
        return out.find("refused the connection") != std::string::npos;
      },
      60))
      << bad->err();
}

}  // namespace
}  // namespace qx_test
