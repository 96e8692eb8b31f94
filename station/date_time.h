// The station's shared date and time records, read at start-up and refreshed by the
// idle routine. Their layouts are the ones copied into the camera records and files.
#pragma once

#include <cstddef>
#include <cstdint>

namespace station {

// Day, month, year, day of week and a pad byte, as the DOS get-date service gives them.
struct DateRecord {
  uint8_t day;
  uint8_t month;
  uint16_t year;
  uint8_t day_of_week;
  uint8_t pad;
};
static_assert(sizeof(DateRecord) == 6);
static_assert(offsetof(DateRecord, day) == 0 && offsetof(DateRecord, month) == 1);
static_assert(offsetof(DateRecord, year) == 2 && offsetof(DateRecord, day_of_week) == 4);
static_assert(offsetof(DateRecord, pad) == 5);

struct TimeRecord {
  uint8_t hour;
  uint8_t minute;
  uint8_t second;
  uint8_t hundredths;
};
static_assert(sizeof(TimeRecord) == 4);

extern DateRecord date_now;
extern TimeRecord time_now;

void read_date_now();  // date_now from the DOS clock
void read_time_now();  // time_now from the DOS clock

// Seconds since midnight of a time record.
inline uint32_t seconds_of_day(const TimeRecord& t) {
  return uint32_t{t.hour} * 3600 + uint32_t{t.minute} * 60 + t.second;
}

}  // namespace station
