// How each camera's board link is doing, for the station's status file: when the board
// last answered and how many exchanges in a row it has left without an answer. Kept by
// the exchange itself; nothing here changes what an exchange does.
#pragma once

#include <optional>

#include "platform/clock.h"

namespace afb {

struct LinkHealth {
  std::optional<platform::MicroTime> last_answer;  // date and time of the latest reply
  int silent_in_row = 0;                           // exchanges since then without a reply
};

// Per camera (0 and 1).
const LinkHealth& link_health(int camera);
// An exchange of `camera`'s board ended with a reply (true) or without one (false).
void note_exchange(int camera, bool answered);
// Program start: nothing known.
void reset_link_health();

}  // namespace afb
