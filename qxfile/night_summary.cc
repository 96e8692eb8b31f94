// Rows of the night's summary and their JSON and CSV forms.
#include "qxfile/night_summary.h"

#include <algorithm>
#include <cmath>

#include "astro/ephemeris.h"
#include "platform/json_writer.h"
#include "qxfile/record_fields.h"
#include "qxfile/station_names.h"
#include "qxfile/stretch.h"
#include "qxfile/text.h"

namespace qxfile {

using platform::JsonWriter;

// Averages a square around the image's middle whose side shrinks with the binning, so it covers
// about the same part of the CCD. Unbinned it is 16 x 16 pixels, with a binning of 2 it is 8 x 8.
// The one binning value serves both lines and pixels.
double centre_mean(const StationImage& image) {
  // A header binning of 0 counts as 1, which also avoids dividing by zero below.
  const int bin = std::max<int>(1, image.records.exp.pbin);
  // Beyond a binning of 8 the division gives 0, so the square is held at 2 x 2 pixels.
  const int half = std::max(1, 8 / bin);
  const int line0 = image.lines / 2 - half, pixel0 = image.width / 2 - half;
  double sum = 0;
  int n = 0;
  // The bounds are clipped to the image, so a very small one is averaged over the pixels it has;
  // with none at all the mean is 0.
  for (int l = std::max(0, line0); l < std::min(image.lines, line0 + 2 * half); ++l)
    for (int p = std::max(0, pixel0); p < std::min(image.width, pixel0 + 2 * half); ++p)
      sum += image.at(l, p), ++n;
  return n ? sum / n : 0;
}

// Fills the row from the header, the pixels and the clock. `calibration` stays empty here;
// run_night sets it afterwards. The entry must have at least one form, as the first gives the file
// name.
SummaryRow summary_row(const CatalogueEntry& entry, const StationImage& image,
                       const StationClock& clock) {
  const HeaderRecords& r = image.records;
  SummaryRow row;
  row.file = entry.forms.front();
  const int64_t ut = clock.ut(entry.start);
  row.time_ut = iso_time(ut);
  row.station_time = iso_time(entry.start);
  row.camera = r.misc.cam_no, row.filter = r.misc.filter_wheel;
  row.filter_name = field_text(r.misc.filter_name);
  const ExposureType* type = exposure_type(r.misc.exp_type);
  row.type = type ? type->name : strprintf("type %d", r.misc.exp_type);
  // A known type that does not integrate gets 0 whatever its header says. An unknown type keeps
  // the header's exposure, and a missing exposure also counts as 0.
  row.exposure = type && !type->integrates ? 0 : exposure_seconds(r).value_or(0);
  row.centre_mean = centre_mean(image);
  const uint16_t ceiling = converter_ceiling(r.sys);
  // Pixels at the ceiling or above it count as saturated.
  size_t saturated = size_t(std::count_if(image.pixels.begin(), image.pixels.end(),
                                          [&](uint16_t v) { return v >= ceiling; }));
  // An image without pixels gets 0 and not the result of 0 / 0.
  row.saturated = image.pixels.empty() ? 0 : double(saturated) / double(image.pixels.size());
  // Without a reading the temperature stays empty, so a missing value cannot be mistaken for a
  // measured one.
  if (r.misc.tcf.count > 0) row.ccd_temperature = degrees(r.misc.tcf.current);
  if (clock.site().known) {
    // Sun and moon are computed for the middle of the exposure. Half of it in hundredths is the
    // seconds times 50, so 30 s adds 1500, or 15 s; the division by 100 then gives whole seconds.
    const astro::UtSeconds middle = (ut + std::llround(row.exposure * 50)) / 100;
    row.sun_altitude = astro::sun_position(clock.site().place, middle).altitude;
    row.moon_altitude = astro::moon_position(clock.site().place, middle).altitude;
  }
  return row;
}

namespace {

// The key is written even without a value, as null, so the image objects all have the same keys.
void optional_number(JsonWriter& j, const char* key, const std::optional<double>& v, int decimals) {
  j.key(key);
  if (v)
    j.fixed(*v, decimals);
  else
    j.null();
}

// Text with a comma, quote or newline is put in quotes and its own quotes are doubled, so a,"b"
// becomes "a,""b""". Other text goes out unchanged.
std::string csv_field(const std::string& text) {
  if (text.find_first_of(",\"\n") == std::string::npos) return text;
  std::string quoted = "\"";
  for (char c : text) quoted += c == '"' ? std::string("\"\"") : std::string(1, c);
  return quoted + "\"";
}

// A missing value becomes an empty cell, which keeps the later columns in place.
std::string csv_number(const std::optional<double>& v, int decimals) {
  return v ? strprintf("%.*f", decimals, *v) : "";
}

}  // namespace

// Writes one object holding the night, the site, the products and the images, with products and
// rows in the order the caller gives them. Sorting is therefore the caller's task.
std::string summary_json(const std::string& night, const StationClock& clock,
                         const std::vector<SummaryRow>& rows,
                         const std::vector<NightProduct>& products) {
  JsonWriter j;
  j.begin_object().key("night").value(night).key("site");
  if (clock.site().known) {
    const astro::Site& p = clock.site().place;
    j.begin_object()
        .key("latitude")
        .value(p.latitude)
        .key("longitude")
        .value(p.longitude)
        .key("elevation")
        .value(p.elevation)
        .end_object();
  } else {
    // An unknown site is null, not a place at 0, 0. The clock's offset is written in either case.
    j.null();
  }
  j.key("utc_offset").value(clock.site().utc_offset);
  j.key("products").begin_array();
  for (const NightProduct& p : products)
    j.begin_object()
        .key("file")
        .value(p.file)
        .key("kind")
        .value(p.kind)
        .key("caption")
        .value(p.caption)
        .end_object();
  j.end_array().key("images").begin_array();
  for (const SummaryRow& r : rows) {
    j.begin_object().key("file").value(r.file).key("time_ut").value(r.time_ut);
    j.key("station_time").value(r.station_time).key("camera").value(int64_t{r.camera});
    j.key("filter").value(int64_t{r.filter}).key("filter_name").value(r.filter_name);
    j.key("type").value(r.type).key("exposure").fixed(r.exposure, 3);
    // Six decimals let a single saturated pixel in a million still show as 0.000001.
    j.key("centre_mean").fixed(r.centre_mean, 1).key("saturated").fixed(r.saturated, 6);
    optional_number(j, "ccd_temperature", r.ccd_temperature, 1);
    optional_number(j, "sun_altitude", r.sun_altitude, 3);
    optional_number(j, "moon_altitude", r.moon_altitude, 3);
    j.key("calibration").value(r.calibration).end_object();
  }
  j.end_array().end_object();
  return j.text() + "\n";
}

// The header line, the format and the arguments must keep the same order of columns, so a new
// column has to be added in all three. With no rows the result is the header line alone.
std::string summary_csv(const std::vector<SummaryRow>& rows) {
  std::string csv =
      "time_ut,station_time,camera,filter,filter_name,type,exposure,centre_mean,saturated,"
      "ccd_temperature,sun_altitude,moon_altitude,file,calibration\n";
  // The free text fields go through csv_field, since a comma in a filter or file name would shift
  // the columns after it.
  for (const SummaryRow& r : rows)
    csv += strprintf("%s,%s,%d,%d,%s,%s,%.3f,%.1f,%.6f,%s,%s,%s,%s,%s\n", r.time_ut.c_str(),
                     r.station_time.c_str(), r.camera, r.filter, csv_field(r.filter_name).c_str(),
                     csv_field(r.type).c_str(), r.exposure, r.centre_mean, r.saturated,
                     csv_number(r.ccd_temperature, 1).c_str(),
                     csv_number(r.sun_altitude, 3).c_str(), csv_number(r.moon_altitude, 3).c_str(),
                     csv_field(r.file).c_str(), csv_field(r.calibration).c_str());
  return csv;
}

}  // namespace qxfile
