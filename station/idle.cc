// Idle routine.
#include "station/idle.h"

#include "station/date_time.h"

namespace station {

void idle_tasks() {
  read_date_now();
  read_time_now();
}

}  // namespace station
