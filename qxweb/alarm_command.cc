// Starting the alarm command.
#include "qxweb/alarm_command.h"

#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <thread>

namespace qxweb {

namespace {

// Runs a shell command for an alarm in a forked child, with the alarm's fields as environment
// variables, and returns without waiting. text_of prepares each field: strings without quotes,
// null or absent as empty, other values as JSON.
std::string text_of(const nlohmann::json& value) {
  if (value.is_string()) return value.get<std::string>();
  if (value.is_null()) return "";
  return value.dump();
}

}  // namespace

bool run_alarm_command(const std::string& command, const nlohmann::json& alarm,
                       const std::string& station) {
  const std::pair<const char*, std::string> variables[] = {
      {"QX_ALARM_EVENT", text_of(alarm.value("event", nlohmann::json()))},
      {"QX_ALARM_KIND", text_of(alarm.value("kind", nlohmann::json()))},
      {"QX_ALARM_CAMERA", text_of(alarm.value("camera", nlohmann::json()))},
      {"QX_ALARM_SINCE", text_of(alarm.value("since", nlohmann::json()))},
      {"QX_ALARM_TEXT", text_of(alarm.value("text", nlohmann::json()))},
      {"QX_STATION", station}};
  const pid_t pid = fork();
  if (pid < 0) return false;
  if (pid == 0) {
    for (const auto& [name, value] : variables) setenv(name, value.c_str(), 1);
    execl("/bin/sh", "sh", "-c", command.c_str(), static_cast<char*>(nullptr));
    // Reached only when execl fails; _exit skips the exit handlers inherited from the parent.
    _exit(127);
  }
  // The detached thread reaps the child, which would otherwise stay a zombie. The result true
  // means only that fork succeeded.
  std::thread([pid] {
    int status;
    waitpid(pid, &status, 0);
  }).detach();
  return true;
}

}  // namespace qxweb
