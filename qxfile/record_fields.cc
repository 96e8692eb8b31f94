// The table of header fields: record, name, how to take the value and what it means.
#include "qxfile/record_fields.h"

#include "qxfile/station_names.h"
#include "qxfile/text.h"

namespace qxfile {

namespace {

using Records = HeaderRecords;

// One row of the field table. The two members are plain function pointers, so a row can take a
// named function or a lambda without captures, but not one that captures.
struct FieldDef {
  const char* record;
  const char* name;
  FieldValue (*value)(const Records&);
  std::string (*note)(const Records&);
};

// Fills the note column where there is nothing to say, so header_fields can call each row's note
// without testing for null.
std::string no_note(const Records&) { return ""; }

// The scale is the length of the exposure's unit in milliseconds: 1, 1000 or 60000. Other values
// are named unknown, not rounded to a near unit.
std::string scale_note(const Records& r) {
  switch (r.misc.exp_scale) {
    case 1:
      return "milliseconds";
    case 1000:
      return "seconds";
    case 60000:
      return "minutes";
    default:
      return "unknown unit";
  }
}

// %g drops trailing zeros: 30 seconds reads "30 s" and half a second "0.5 s". An empty result
// means the unit could not be told.
std::string exposure_note(const Records& r) {
  std::optional<double> s = exposure_seconds(r);
  return s ? strprintf("%g s", *s) : "unknown unit";
}

// The lookup gives null for a type it does not know, so the pointer is tested before the name is
// read.
std::string type_note(const Records& r) {
  const ExposureType* t = exposure_type(r.misc.exp_type);
  return t ? t->name : "not an exposure type the station files";
}

// The stored number is a code, not the gain itself: 1 stands for gain 4, and anything else is
// shown as gain 1.
std::string gain_note(const Records& r) { return r.exp.gain == 1 ? "gain 4" : "gain 1"; }

std::string speed_note(const Records& r) {
  static constexpr const char* kRates[] = {"40 KHz", "50 KHz", "200 KHz", "500 KHz"};
  // The test keeps the index inside the four rates; a speed of 2 gives "200 KHz". A rate added to
  // the list needs the limit raised too.
  return r.sys.speed() < 4 ? kRates[r.sys.speed()] : "unknown rate";
}

std::string enable_note(const Records& r) {
  static constexpr const char* kEnabled[] = {"none", "camera 0", "camera 1", "cameras 0 and 1"};
  // Bit 0 is camera 0 and bit 1 camera 1. The mask drops higher bits, so the index stays within 0
  // to 3: a stored 6 reads as 2, "camera 1".
  return kEnabled[r.misc.cam_enable & 3];
}

// The date record becomes one text field, zero-padded: year 2004, month 3, day 7 gives
// "2004-03-07". The day of the week goes into the note.
FieldValue date_text(const Records& r) {
  const station::DateRecord& d = r.misc.exp_date;
  return strprintf("%04d-%02d-%02d", d.year, d.month, d.day);
}
std::string date_note(const Records& r) {
  return strprintf("day of week %d", r.misc.exp_date.day_of_week);
}
FieldValue time_text(const Records& r) {
  const station::TimeRecord& t = r.misc.exp_time;
  // The hundredths need the padding most: 5 must read ".05", since ".5" would mean fifty.
  return strprintf("%02d:%02d:%02d.%02d", t.hour, t.minute, t.second, t.hundredths);
}

// These macros paste the expression after "r.", so it can be a member path or a call such as
// sys.speed(). The cast widens the integer types of the records to the one the variant holds.
#define NUM(expr) [](const Records& r) -> FieldValue { return int64_t(r.expr); }
#define TEXT(expr) [](const Records& r) -> FieldValue { return field_text(r.expr); }
// Passes the five statistics on whole and still in tenths; turning them into degrees is left to
// the reader of the field.
#define TEMP(expr) [](const Records& r) -> FieldValue { return r.expr; }

// The order here is the order of the fields returned, so moving a row changes each listing built
// from them. The name is a separate string and can differ from the member: "operator" reads
// operator_, as the plain word is reserved in C++.
const FieldDef kFields[] = {
    {"MISC", "cam_no", NUM(misc.cam_no), no_note},
    {"MISC", "filter_wheel", NUM(misc.filter_wheel), no_note},
    {"MISC", "afb_id", NUM(misc.afb_id), no_note},
    {"MISC", "afb_port", NUM(misc.afb_port), no_note},
    {"MISC", "tei", TEMP(misc.tei), no_note},
    {"MISC", "tee", TEMP(misc.tee), no_note},
    {"MISC", "td", TEMP(misc.td), no_note},
    {"MISC", "t_spare", TEMP(misc.t_spare), no_note},
    {"MISC", "tcf", TEMP(misc.tcf), no_note},
    {"MISC", "tfw", TEMP(misc.tfw), no_note},
    {"MISC", "heater", NUM(misc.heater), no_note},
    {"MISC", "fan", NUM(misc.fan), no_note},
    {"MISC", "ACpower", NUM(misc.ACpower), no_note},
    {"MISC", "plus5", NUM(misc.plus5), no_note},
    {"MISC", "plus15", NUM(misc.plus15), no_note},
    {"MISC", "minus15", NUM(misc.minus15), no_note},
    {"MISC", "preamp", NUM(misc.preamp), no_note},
    {"MISC", "exp_scale", NUM(misc.exp_scale), scale_note},
    {"MISC", "file_seq", NUM(misc.file_seq), no_note},
    {"MISC", "ems_handle", NUM(misc.ems_handle), no_note},
    {"MISC", "image_size", NUM(misc.image_size), no_note},
    {"MISC", "pixel_bits", NUM(misc.pixel_bits), no_note},
    {"MISC", "exp_date", date_text, date_note},
    {"MISC", "exp_time", time_text, no_note},
    {"MISC", "exp_type", NUM(misc.exp_type), type_note},
    {"MISC", "pixel_max", NUM(misc.pixel_max), no_note},
    {"MISC", "pixel_min", NUM(misc.pixel_min), no_note},
    {"MISC", "cam_enable", NUM(misc.cam_enable), enable_note},
    {"MISC", "lens", TEXT(misc.lens), no_note},
    {"MISC", "filter_name", TEXT(misc.filter_name), no_note},
    {"MISC", "location", TEXT(misc.location), no_note},
    {"MISC", "azimuth", TEXT(misc.azimuth), no_note},
    {"MISC", "operator", TEXT(misc.operator_), no_note},
    {"MISC", "comp_name", TEXT(misc.comp_name), no_note},
    {"MISC", "comp_text", TEXT(misc.comp_text), no_note},
    {"MISC", "version_text", TEXT(misc.version_text), no_note},
    {"CAM_SYS", "ccd_cols", NUM(sys.ccd.ccd_cols), no_note},
    {"CAM_SYS", "ccd_rows", NUM(sys.ccd.ccd_rows), no_note},
    {"CAM_SYS", "ser_prescan", NUM(sys.ccd.ser_prescan), no_note},
    {"CAM_SYS", "ser_overscan", NUM(sys.ccd.ser_overscan), no_note},
    {"CAM_SYS", "dsp_param_a", NUM(sys.ccd.dsp_param_a), no_note},
    {"CAM_SYS", "dsp_param_b", NUM(sys.ccd.dsp_param_b), no_note},
    {"CAM_SYS", "dsp_param_c", NUM(sys.ccd.dsp_param_c), no_note},
    {"CAM_SYS", "ccd_name", TEXT(sys.ccd.ccd_name), no_note},
    {"CAM_SYS", "at200_id", NUM(sys.at200_id()), no_note},
    {"CAM_SYS", "frame", NUM(sys.frame()), no_note},
    {"CAM_SYS", "open_delay", NUM(sys.open_delay()), no_note},
    {"CAM_SYS", "close_delay", NUM(sys.close_delay()), no_note},
    {"CAM_SYS", "preamp_delay", NUM(sys.preamp_delay()), no_note},
    {"CAM_SYS", "speed", NUM(sys.speed()), speed_note},
    {"CAM_SYS", "data_bits", NUM(sys.data_bits()), no_note},
    {"CAM_EXP", "exposure", NUM(exp.exposure), exposure_note},
    {"CAM_EXP", "gain", NUM(exp.gain), gain_note},
    {"CAM_EXP", "mpp_mode", NUM(exp.mpp_mode), no_note},
    {"CAM_EXP", "corg", NUM(exp.corg), no_note},
    {"CAM_EXP", "rorg", NUM(exp.rorg), no_note},
    {"CAM_EXP", "cols", NUM(exp.cols), no_note},
    {"CAM_EXP", "rows", NUM(exp.rows), no_note},
    {"CAM_EXP", "sbin", NUM(exp.sbin), no_note},
    {"CAM_EXP", "pbin", NUM(exp.pbin), no_note},
    {"CAM_EXP", "clr_cnt", NUM(exp.clr_cnt), no_note},
    {"CAM_EXP", "row_shift", NUM(exp.row_shift), no_note},
};

#undef NUM
#undef TEXT
#undef TEMP

}  // namespace

// Makes one Field a row, in table order, with no row left out even when its value is zero or
// empty. The record and name pointers refer to string literals and stay valid for the whole run;
// the value and note are held by the Field, so the result can outlive `records`.
std::vector<Field> header_fields(const HeaderRecords& records) {
  std::vector<Field> fields;
  fields.reserve(std::size(kFields));
  for (const FieldDef& def : kFields)
    fields.push_back({def.record, def.name, def.value(records), def.note(records)});
  return fields;
}

}  // namespace qxfile
