// Every field of an image header's three records under its record name (MISC, CAM_SYS,
// CAM_EXP), with a word on what the value means where the number alone does not say.
// One list serves the info listing, its JSON form and the FITS HIERARCH keywords.
#pragma once

#include <cstdint>
#include <string>
#include <variant>
#include <vector>

#include "qxfile/station_image.h"

namespace qxfile {

// Numbers, texts, and the five-value statistics of a temperature channel (tenths).
using FieldValue = std::variant<int64_t, std::string, camera::TempStats>;

struct Field {
  const char* record;  // "MISC", "CAM_SYS" or "CAM_EXP"
  const char* name;    // the record's field name
  FieldValue value;
  std::string note;  // what the value means ("gain 4", "200 KHz"); often empty
};

std::vector<Field> header_fields(const HeaderRecords& records);

// A temperature in degrees from the tenths the records hold.
inline double degrees(int16_t tenths) { return tenths / 10.0; }

}  // namespace qxfile
