// The idle routine: the station's housekeeping, run whenever the interpreter waits
// (for a key, between script lines, in sleep and pause) and while rd waits for an
// exposure. It refreshes the shared date and time.
#pragma once

namespace station {

void idle_tasks();

}  // namespace station
