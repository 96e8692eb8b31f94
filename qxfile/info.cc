// Listing and JSON of a station image's header, size check and pixel statistics.
#include "qxfile/info.h"

#include "platform/json_writer.h"
#include "qxfile/pixel_stats.h"
#include "qxfile/record_fields.h"
#include "qxfile/station_names.h"
#include "qxfile/text.h"

namespace qxfile {

namespace {

using platform::JsonWriter;

// Works out the raw size from the binning and puts it beside the file's own form. A compressed
// file gets both sizes, as its own says nothing of the geometry: "4000 bytes; expands to 131584
// bytes, as 2x2 binning gives".
std::string form_line(const LoadedImage& l) {
  const camera::CAM_EXP& e = l.image.records.exp;
  std::string check =
      strprintf("%zu bytes, as %dx%d binning gives", raw_file_size(e.sbin, e.pbin), e.sbin, e.pbin);
  if (l.compressed)
    return strprintf("LZW-compressed, %zu bytes; expands to %s", l.file_bytes, check.c_str());
  return "raw, " + check;
}

// Tries the integer first, then the text; what remains must be TempStats, as std::get throws
// std::bad_variant_access on another type. A type added to the variant needs its own branch here
// and in json_field.
std::string value_text(const Field& f) {
  if (auto* n = std::get_if<int64_t>(&f.value)) return std::to_string(*n);
  if (auto* t = std::get_if<std::string>(&f.value)) return "\"" + *t + "\"";
  const auto& s = std::get<camera::TempStats>(f.value);
  return strprintf("current %.1f  min %.1f  max %.1f  average %.1f  count %d", degrees(s.current),
                   degrees(s.min), degrees(s.max), degrees(s.average), s.count);
}

void json_field(JsonWriter& j, const Field& f) {
  j.key(f.name);
  if (auto* n = std::get_if<int64_t>(&f.value)) {
    j.value(*n);
  } else if (auto* t = std::get_if<std::string>(&f.value)) {
    j.value(*t);
  } else {
    const auto& s = std::get<camera::TempStats>(f.value);
    j.begin_object();
    // One fixed decimal, as in the listing, so that -43 degrees reads -43.0 in both views.
    j.key("current").fixed(degrees(s.current), 1).key("min").fixed(degrees(s.min), 1);
    j.key("max").fixed(degrees(s.max), 1).key("average").fixed(degrees(s.average), 1);
    j.key("count").value(int64_t{s.count});
    j.end_object();
  }
}

}  // namespace

std::string info_text(const LoadedImage& l) {
  const StationImage& im = l.image;
  const HeaderRecords& r = im.records;
  std::string out = l.path + "\n  file:   " + form_line(l) + "\n";
  const ExposureType* type = exposure_type(r.misc.exp_type);
  std::optional<double> seconds = exposure_seconds(r);
  std::optional<std::string> start = exposure_start_iso(r.misc);
  out += strprintf("  image:  %d lines of %d pixels, %dx%d binning; camera %d, filter %d \"%s\"\n",
                   im.lines, im.width, r.exp.sbin, r.exp.pbin, r.misc.cam_no, r.misc.filter_wheel,
                   field_text(r.misc.filter_name).c_str());
  // The string the inner strprintf makes lives until this whole statement ends, so its c_str() is
  // still valid while the outer call reads it. Kept in a pointer beforehand, it would dangle.
  out += strprintf("  taken:  %s, %s, started %s\n", type ? type->name : "unknown type",
                   seconds ? strprintf("%g s", *seconds).c_str() : "unknown exposure time",
                   start ? start->c_str() : "at no valid date");
  PixelStats s = pixel_stats(im.pixels);
  out += strprintf("  pixels: min %u  max %u  mean %.2f  stddev %.2f  median %u\n", s.min, s.max,
                   s.mean, s.stddev, s.median);
  // The empty name differs from the first field's record, so the first heading needs no special
  // case. A heading is printed at each change of record: header_fields must keep a record's fields
  // together, or its heading appears twice.
  const char* record = "";
  for (const Field& f : header_fields(r)) {
    if (std::string_view(record) != f.record) {
      record = f.record;
      out += std::string("  ") + record + "\n";
    }
    // Short names are padded to 14 characters to line up the values; a longer one pushes its value
    // right and is not cut.
    out += strprintf("    %-14s %s", f.name, value_text(f).c_str());
    if (!f.note.empty()) out += "  (" + f.note + ")";
    out += "\n";
  }
  return out;
}

std::string info_json(const LoadedImage& l) {
  const StationImage& im = l.image;
  const HeaderRecords& r = im.records;
  JsonWriter j;
  j.begin_object();
  j.key("file").value(l.path);
  j.key("compressed").value(l.compressed);
  j.key("file_bytes").value(int64_t(l.file_bytes));
  j.key("raw_bytes").value(int64_t(raw_file_size(r.exp.sbin, r.exp.pbin)));
  j.key("width").value(int64_t{im.width}).key("lines").value(int64_t{im.lines});
  const ExposureType* type = exposure_type(r.misc.exp_type);
  j.key("exposure_type");
  // An unknown value becomes null and keeps its key, so a script finds the same keys for each
  // image. The exposure time and the date below follow the same rule.
  type ? j.value(type->name) : j.null();
  std::optional<double> seconds = exposure_seconds(r);
  j.key("exposure_seconds");
  seconds ? j.value(*seconds) : j.null();
  std::optional<std::string> start = exposure_start_iso(r.misc);
  j.key("date_obs");
  start ? j.value(*start) : j.null();
  PixelStats s = pixel_stats(im.pixels);
  j.key("pixels").begin_object();
  j.key("min").value(int64_t{s.min}).key("max").value(int64_t{s.max});
  j.key("mean").value(s.mean).key("stddev").value(s.stddev);
  j.key("median").value(int64_t{s.median});
  j.end_object();
  // Null means that no record's object is open yet. A change of record must close the object
  // before it, and the first record has none before it.
  const char* record = nullptr;
  for (const Field& f : header_fields(r)) {
    if (!record || std::string_view(record) != f.record) {
      if (record) j.end_object();
      record = f.record;
      j.key(record).begin_object();
    }
    json_field(j, f);
  }
  // Closes the last record's object; if there were no fields, none was opened.
  if (record) j.end_object();
  j.end_object();
  return j.text();
}

}  // namespace qxfile
