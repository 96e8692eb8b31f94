// The operator's command for alarms (--on-alarm CMD): run by /bin/sh as the operator
// wrote it, with the alarm only in its environment, never in its command line:
// QX_ALARM_EVENT (start or end), QX_ALARM_KIND, QX_ALARM_CAMERA (empty for the whole
// station), QX_ALARM_SINCE, QX_ALARM_TEXT and QX_STATION. Not waited for.
#pragma once

#include <nlohmann/json.hpp>
#include <string>

namespace qxweb {

// Starts `command` for one alarm event (events_between's form); false when it cannot start.
bool run_alarm_command(const std::string& command, const nlohmann::json& alarm,
                       const std::string& station);

}  // namespace qxweb
