// Shared date and time records.
#include "station/date_time.h"

#include "platform/dos.h"

namespace station {

// Keeps the station's date and time as two globals, each overwritten whole from the DOS clock by
// its own read call.
DateRecord date_now;
TimeRecord time_now;

void read_date_now() {
  platform::DosDate d = platform::dos_get_date();
  date_now = DateRecord{d.day, d.month, d.year, d.day_of_week, 0};
}

void read_time_now() {
  platform::DosTime t = platform::dos_get_time();
  time_now = TimeRecord{t.hour, t.minute, t.second, t.hundredths};
}

}  // namespace station
