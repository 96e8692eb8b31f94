// The long campaign in one go: the SIGKILL campaign, the power-cut campaign and a month of
// nights with faults switched on and off between nights, each the end-to-end test of the
// real qx that the suite runs short, here run long and side by side. Prints one table:
// runs, images, faults injected, and what the tests' checks found lost, overwritten or
// reused (each a failure of the check that names it; 0 when it held throughout).
// Usage: campaign_bench [build dir [kills [power cuts [nights [minutes a night]]]]]
// (build, 1000, 1000, 30, 120), from any directory; QX_CAMPAIGN_SEED sets every seed.
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <random>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

struct Campaign {
  const char* name;
  const char* filter;
  std::vector<std::string> environment;  // NAME=VALUE
  const char* injected;                  // the property counting the faults put in; none: runs
};

// A campaign's test process, its JSON report and when it ended.
struct Run {
  pid_t pid = -1;
  std::string output;
  double seconds = 0;
};

pid_t start(const std::string& tests, const Campaign& c, const std::string& output_path) {
  const pid_t pid = fork();
  if (pid != 0) return pid;
  for (const std::string& setting : c.environment) putenv(const_cast<char*>(setting.c_str()));
  const std::string filter = std::string("--gtest_filter=") + c.filter;
  const std::string output = "--gtest_output=json:" + output_path;
  if (!freopen((output_path + ".log").c_str(), "w", stdout)) _exit(127);
  execl(tests.c_str(), tests.c_str(), filter.c_str(), output.c_str(), nullptr);
  _exit(127);
}

// How many failures of the test name what `words` say.
int failures_saying(const nlohmann::json& test, const std::vector<const char*>& words) {
  int count = 0;
  for (const auto& failure : test.value("failures", nlohmann::json::array())) {
    const std::string text = failure.value("failure", "");
    for (const char* word : words)
      if (text.find(word) != std::string::npos) {
        ++count;
        break;
      }
  }
  return count;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string build = argc > 1 ? argv[1] : "build";
  const std::string kills = argc > 2 ? argv[2] : "1000";
  const std::string cuts = argc > 3 ? argv[3] : "1000";
  const std::string nights = argc > 4 ? argv[4] : "30";
  const std::string minutes = argc > 5 ? argv[5] : "120";
  const char* seed_text = std::getenv("QX_CAMPAIGN_SEED");
  const std::string seed = seed_text ? seed_text : std::to_string(std::random_device{}());
  const std::string tests = fs::absolute(build + "/qx_tests").string();
  const fs::path results = fs::temp_directory_path() / ("qx-campaign-" + std::to_string(getpid()));
  fs::create_directories(results);

  const std::vector<Campaign> campaigns = {
      {"SIGKILLs",
       "CrashProgramTest.*",
       {"QX_CRASH_KILLS=" + kills, "QX_CRASH_SEED=" + seed},
       nullptr},
      {"power cuts", "PowerCutTest.*", {"QX_POWER_CUTS=" + cuts, "QX_POWER_SEED=" + seed}, nullptr},
      {"nights with faults",
       "FaultNightsTest.*",
       {"QX_FAULT_NIGHTS=" + nights, "QX_FAULT_NIGHT_MINUTES=" + minutes, "QX_FAULT_SEED=" + seed},
       "faults"},
  };
  const auto began = std::chrono::steady_clock::now();
  std::vector<Run> runs(campaigns.size());
  for (size_t i = 0; i < campaigns.size(); ++i) {
    const std::string filter = campaigns[i].filter;
    runs[i].output = (results / (filter.substr(0, filter.find('.')) + ".json")).string();
    runs[i].pid = start(tests, campaigns[i], runs[i].output);
  }
  for (size_t left = runs.size(); left > 0; --left) {
    const pid_t done = wait(nullptr);
    for (Run& run : runs)
      if (run.pid == done)
        run.seconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count();
  }

  std::printf("seed %s; nights of %s minutes; reports in %s (removed when all held)\n\n",
              seed.c_str(), minutes.c_str(), results.c_str());
  std::printf(
      "| campaign | runs | images | faults injected | losses | overwrites | reused numbers "
      "| other failures | wall |\n|---|---|---|---|---|---|---|---|---|\n");
  int bad = 0;
  for (size_t i = 0; i < campaigns.size(); ++i) {
    const Campaign& c = campaigns[i];
    const Run& run = runs[i];
    std::ifstream in(run.output);
    const nlohmann::json report = nlohmann::json::parse(in, nullptr, false);
    if (report.is_discarded() || report["testsuites"].empty()) {
      std::printf("| %s | no report (see %s.log) |\n", c.name, run.output.c_str());
      ++bad;
      continue;
    }
    const nlohmann::json& test = report["testsuites"][0]["testsuite"][0];
    const auto number = [&test](const char* key) {
      return std::atol(test.value(key, std::string("0")).c_str());
    };
    const int losses = failures_saying(test, {" is gone", " is cut"});
    const int overwrites = failures_saying(test, {" changed", " lost what it held"});
    const int reused = failures_saying(test, {"reuses a number"});
    const int all = static_cast<int>(test.value("failures", nlohmann::json::array()).size());
    const long injected = c.injected ? number(c.injected) : number("runs");
    std::printf("| %s | %ld | %ld | %ld | %d | %d | %d | %d | %.0f s |\n", c.name, number("runs"),
                number("images"), injected, losses, overwrites, reused,
                all - losses - overwrites - reused, run.seconds);
    bad += all;
  }
  if (bad != 0) return 1;
  fs::remove_all(results);  // the reports of campaigns that held are not needed
  return 0;
}
