// The daily data file "QX_DATA.DAT": one 254-byte record of the day's image sequence
// counters and the last image file of each camera, kept in memory for the whole run and
// written back whole after each image file. Each write makes a new file that replaces
// the old one only once it is on the disk, so a kill or a power cut at any moment leaves
// either the old record or the new one, never a torn one.
//
//   0 date (day, month, year, day of week, pad)   6 auroral_seq[2][5]  26 airglow_seq[2][5]
//  46 bias_seq[2]  50 calib_seq[2][5]  70 dark_seq[2]  74 flat_seq[2][5]
//  94 last_file of camera 0 (80 bytes)  174 last_file of camera 1 (80 bytes)
// Counter arrays indexed [camera][filter] hold entry 5 * camera + filter.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "station/date_time.h"

namespace station {

struct DataRecord {
  DateRecord date;
  int16_t auroral_seq[10];
  int16_t airglow_seq[10];
  int16_t bias_seq[2];
  int16_t calib_seq[10];
  int16_t dark_seq[2];
  int16_t flat_seq[10];
  char last_file[2][80];
};
static_assert(sizeof(DataRecord) == 254);
static_assert(offsetof(DataRecord, auroral_seq) == 6 && offsetof(DataRecord, airglow_seq) == 26);
static_assert(offsetof(DataRecord, bias_seq) == 46 && offsetof(DataRecord, calib_seq) == 50);
static_assert(offsetof(DataRecord, dark_seq) == 70 && offsetof(DataRecord, flat_seq) == 74);
static_assert(offsetof(DataRecord, last_file) == 94);

extern DataRecord data_record;
// qxb: the copy of data_record that rd takes right after its header snapshot; the file
// writer stores it (completed with the new last file) in the data file.
extern DataRecord readout_data_record;

// Opens (creating) the data file in the files directory and loads the record: kept when
// its day of month is today's, otherwise started afresh for today. Ends the program
// with "Unable to open file %s. (disk full ?)" when the file cannot be opened.
void open_data_file();
// A fresh record for date_now: all counters 0, no last files.
void start_new_day_record();
// Replaces the file by one holding `record` and puts it on the disk; false (the old
// file left as it was) when any step fails or the file is closed.
bool write_data_record(const DataRecord& record);
// No writes after this, until the next open_data_file().
void close_data_file();
const std::string& data_file_path();

}  // namespace station
