// The host's real-time clock as the machine clock reads it: local time, plus the seconds
// that an offset file may hold. Writing that file steps the clock the station sees, as an
// NTP correction or an operator's `date -s` steps the host's, without touching the host's.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "platform/clock.h"

namespace platform {

// How often the offset file is read again.
constexpr MicroTime kOffsetFileCheck = 50'000;
// The largest offset a file may give, in seconds (a century either way).
constexpr int64_t kLargestHostOffset = 36525LL * 86400;

// Local time of the host (offset included), in the machine clock's scale.
MicroTime host_local_time();
// The host's monotonic clock, which no step moves.
MicroTime host_monotonic_time();

// From now on the host's time is ahead by the whole seconds (negative: behind) that the
// file at `path` holds. A missing file counts as 0; an empty or malformed one (say, half
// written) leaves the offset as it was. An empty path: no file, no offset.
void set_host_offset_file(const std::string& path);
// The seconds such a file's text gives: an optional sign and digits, with blanks around.
std::optional<int64_t> parse_host_offset(std::string_view text);

}  // namespace platform
