// The FITS image and its header keywords.
#include "qxfile/fits_writer.h"

#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <set>

#include "astro/ephemeris.h"
#include "qxfile/cfitsio.h"
#include "qxfile/keogram.h"
#include "qxfile/night_span.h"
#include "qxfile/record_fields.h"
#include "qxfile/station_names.h"
#include "qxfile/text.h"

namespace qxfile {

namespace {

// Record fields given by standard keywords below, and so not repeated as HIERARCH ones.
const std::set<std::string_view> kStandardFields = {
    "filter_wheel", "filter_name", "location", "azimuth", "operator", "lens",
    "version_text", "ccd_name",    "sbin",     "pbin",    "corg",     "rorg",
};

// Keyword writing that stops at the first cfitsio error and keeps its status.
class Keywords {
 public:
  // Holds references only: the library table, the open file and the caller's status must outlive
  // this object. The status is shared with write_fits, so an error before, in or after the
  // keywords stops all later steps alike.
  Keywords(const Cfitsio& fits, fitsfile* f, int* status) : fits_(fits), f_(f), status_(status) {}
  void text(const std::string& key, const std::string& value, const std::string& comment) {
    // A card has 80 characters; the keyword takes 8, the value indicator 2 and the quotes 2, which
    // leaves 68. The flag lets write_fits add the notice that goes with the convention.
    if (value.size() > 68) {  // longer than one card holds: the CONTINUE convention
      fits_.write_key_longstr(f_, key.c_str(), value.c_str(), comment.c_str(), status_);
      long_text_ = true;
    } else {
      fits_.write_key_str(f_, key.c_str(), value.c_str(), comment.c_str(), status_);
    }
  }
  void integer(const std::string& key, long long value, const std::string& comment) {
    fits_.write_key_lng(f_, key.c_str(), value, comment.c_str(), status_);
  }
  void real(const std::string& key, double value, int decimals, const std::string& comment) {
    fits_.write_key_fixdbl(f_, key.c_str(), value, decimals, comment.c_str(), status_);
  }
  void history(const std::string& line) { fits_.write_history(f_, line.c_str(), status_); }
  bool wrote_long_text() const { return long_text_; }

 private:
  const Cfitsio& fits_;
  fitsfile* f_;
  int* status_;
  bool long_text_ = false;
};

// The cast to unsigned char is needed because toupper is undefined for negative values, which a
// plain char can hold.
std::string upper(std::string s) {
  for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

constexpr double kUnixEpochMjd = 40587.0;  // MJD of 1970-01-01 00:00 UT

// The times in UT (the station clock less its offset), and the site with the sun and the
// moon there at the middle of the exposure.
void time_and_site_keywords(Keywords& k, const HeaderRecords& r, double seconds,
                            const station::SiteRecord& site) {
  // Without a start time nothing here can be computed, so the site and the moon's phase are left
  // out along with the dates.
  std::optional<int64_t> start = exposure_start(r.misc);
  if (!start) return;
  StationClock clock(site);
  const int64_t ut = clock.ut(*start);
  // Times count in hundredths of a second. An exposure of 2.5 s is 250, so its middle lies 125
  // after the start.
  const int64_t hundredths = std::llround(seconds * 100);
  const int64_t middle = ut + hundredths / 2;
  k.text("TIMESYS", "UTC", "times are UT");
  k.text("DATE-OBS", iso_time(ut), "start of exposure (UT)");
  k.text("DATE-AVG", iso_time(middle), "middle of exposure (UT)");
  k.text("DATE-END", iso_time(ut + hundredths), "end of exposure (UT)");
  // 8640000 hundredths make a day: a ut of 4320000 is half a day after the epoch and gives
  // 40587.5. The divisor is a double, or the fraction of the day would be lost.
  k.real("MJD-OBS", kUnixEpochMjd + ut / 8640000.0, 8, "[d] modified Julian date of DATE-OBS");
  k.real("MJD-AVG", kUnixEpochMjd + middle / 8640000.0, 8, "[d] modified Julian date of DATE-AVG");
  k.real("UTCOFFS", site.utc_offset, 2, "[h] the station clock ahead of UT");
  // The ephemeris takes whole seconds, so the fraction is dropped.
  const astro::UtSeconds at = middle / 100;
  // The altitudes need a place on Earth, so they are written only for a known site; the moon's lit
  // fraction does not and follows for every site.
  if (site.known) {
    const astro::Site& p = site.place;
    k.real("OBSGEO-B", p.latitude, 6, "[deg] site latitude (north)");
    k.real("OBSGEO-L", p.longitude, 6, "[deg] site longitude (east)");
    k.real("OBSGEO-H", p.elevation, 1, "[m] site elevation");
    k.real("SITELAT", p.latitude, 6, "[deg] site latitude (north)");
    k.real("SITELONG", p.longitude, 6, "[deg] site longitude (east)");
    k.real("SITEELEV", p.elevation, 1, "[m] site elevation");
    k.real("SUNALT", astro::sun_position(p, at).altitude, 3, "[deg] sun altitude at DATE-AVG");
    k.real("MOONALT", astro::moon_position(p, at).altitude, 3,
           "[deg] moon altitude at DATE-AVG (topocentric)");
  }
  k.real("MOONPHAS", astro::moon_illumination(at), 4, "lit fraction of the moon at DATE-AVG");
}

// Which way the sky lies in the image, for a viewer (FITS pixel 1,1 is the first line's
// first pixel).
void orientation_keywords(Keywords& k, const StationImage& image) {
  // The zenith is counted from 0 and FITS pixels from 1, hence the added ones below: pixel 255
  // becomes column 256.
  Zenith z = zenith_of(image);
  k.text("ROWORDER", "TOP-DOWN", "first data line is the top of the picture");
  k.text("SKYNORTH", "-Y", "north towards row 1 (the first line)");
  k.text("SKYEAST", "-X", "east towards column 1: the sky seen from below");
  k.integer("ZENPIX1", z.pixel + 1, "column of the zenith (1-based)");
  k.integer("ZENPIX2", z.line + 1, "row of the zenith (1-based)");
}

void standard_keywords(Keywords& k, const LoadedImage& loaded, const FitsContext& context) {
  const HeaderRecords& r = loaded.image.records;
  const camera::MISC& m = r.misc;
  const ExposureType* type = exposure_type(m.exp_type);
  std::optional<double> seconds = exposure_seconds(r);
  // A type that does not integrate counts as 0 seconds whatever its header says, so its start,
  // middle and end fall together. An unknown type keeps the header's time.
  const double exposed = type && !type->integrates ? 0.0 : seconds.value_or(0);
  time_and_site_keywords(k, r, exposed, context.site);
  // Tests the header's value but writes the corrected one: an exposure that cannot be read gives
  // no keyword rather than a misleading 0.
  if (seconds) k.real("EXPTIME", exposed, 3, "[s] exposure time");
  if (type) k.text("IMAGETYP", type->imagetyp, std::string(type->name) + " exposure");
  std::string filter = field_text(m.filter_name);
  // An empty name falls back on the wheel position, FILT2 for position 2, so images can still be
  // grouped by filter.
  k.text("FILTER", filter.empty() ? strprintf("FILT%d", m.filter_wheel) : filter,
         strprintf("filter at wheel position %d", m.filter_wheel));
  k.integer("FILTPOS", m.filter_wheel, "filter wheel position (0-4)");
  k.text("INSTRUME", strprintf("QX camera %d", m.cam_no), "station camera");
  k.text("DETECTOR", field_text(r.sys.ccd.ccd_name), "CCD type");
  k.integer("XBINNING", r.exp.sbin, "serial binning (along a line)");
  k.integer("YBINNING", r.exp.pbin, "parallel binning (lines)");
  k.integer("XORGSUBF", r.exp.rorg, "region origin along the serial register");
  k.integer("YORGSUBF", r.exp.corg, "region origin in the parallel direction");
  k.real("GAIN", electrons_per_count(r.exp.gain), 2, "[e-/ADU] electrons per count");
  // Uses the same test on the gain code as electrons_per_count: code 1 is the setting 4 with 0.5
  // e-/ADU, any other the setting 1 with 2 e-/ADU. The two must change together.
  k.integer("GAINSET", r.exp.gain == 1 ? 4 : 1, "controller gain setting (1 or 4)");
  struct Temperature {
    const char* key;
    const camera::TempStats& stats;
    const char* comment;
  };
  const Temperature temperatures[] = {
      {"CCD-TEMP", m.tcf, "[degC] CCD (tcf), latest reading"},
      {"INT-TEMP", m.tei, "[degC] camera inside (tei), latest reading"},
      {"EXT-TEMP", m.tee, "[degC] outside (tee), latest reading"},
      {"DOMETEMP", m.td, "[degC] dome (td), latest reading"},
      {"FW-TEMP", m.tfw, "[degC] filter wheel (tfw), latest reading"},
  };
  for (const Temperature& t : temperatures)  // a block without readings holds no temperature
    if (t.stats.count > 0) k.real(t.key, degrees(t.stats.current), 1, t.comment);
  k.text("SITENAME", field_text(m.location), "station location");
  k.text("AZIMUTH", field_text(m.azimuth), "camera azimuth, as the station gives it");
  k.text("LENS", field_text(m.lens), "lens");
  k.text("OBSERVER", field_text(m.operator_), "station operator");
  k.text("SWCREATE", "QX " + field_text(m.version_text), "station software that took the image");
  orientation_keywords(k, loaded.image);
  // The unit and the calibration keywords depend on the same field that makes write_fits store the
  // calibrated counts, so header and data agree.
  if (context.calibrated) {
    k.text("BUNIT", "ADU", "counts of the camera less the master");
    k.text("CALSTAT", "D", "dark subtracted");
    k.text("DARKFILE", context.calibration, "the master subtracted");
  } else {
    k.text("BUNIT", "ADU", "raw counts of the camera");
  }
}

// Carries over the header fields that have no standard keyword. The value's type picks the form:
// an integer, a text, or a block of temperature statistics that becomes five keywords.
void record_keywords(Keywords& k, const HeaderRecords& r) {
  static constexpr const char* kStatNames[] = {"CURRENT", "MIN", "MAX", "AVERAGE", "COUNT"};
  for (const Field& f : header_fields(r)) {
    // Matched by field name alone, whatever the record, so a name added to the set drops that
    // field from every record that has it.
    if (kStandardFields.count(f.name)) continue;
    // The HIERARCH convention allows keywords longer than eight characters and made of several
    // words, which record and field names need.
    std::string key = upper(strprintf("HIERARCH QX %s %s", f.record, f.name));
    if (auto* n = std::get_if<int64_t>(&f.value)) {
      k.integer(key, *n, f.note);
    } else if (auto* t = std::get_if<std::string>(&f.value)) {
      k.text(key, *t, f.note);
    } else {
      const auto& s = std::get<camera::TempStats>(f.value);
      // In the order of kStatNames. The first four are temperatures and go through degrees; the
      // last is a number of readings and stays an integer.
      const int16_t values[] = {s.current, s.min, s.max, s.average, s.count};
      for (int i = 0; i < 4; ++i)
        k.real(key + " " + kStatNames[i], degrees(values[i]), 1, "[degC]");
      k.integer(key + " " + kStatNames[4], values[4], "readings");
    }
  }
}

}  // namespace

double electrons_per_count(int16_t gain_code) {
  // The TH 7895B behind the controller's preamplifier: 2 e-/ADU at gain 1, 0.5 at gain 4.
  return gain_code == 1 ? 0.5 : 2.0;
}

// Everything goes to a temporary file that takes the final name only after a successful close, so
// a failure leaves no half-written output and keeps an existing file.
bool write_fits(const std::string& path, const LoadedImage& loaded, std::string* error,
                const FitsContext& context) {
  const StationImage& im = loaded.image;
  // Checked before anything is created, because the writer below takes its length from the
  // calibrated counts while the axes come from the image.
  if (context.calibrated && context.calibrated->size() != im.pixels.size()) {
    *error = "cannot write " + path + ": the calibrated counts are not the image's";
    return false;
  }
  std::string load_error;
  const Cfitsio* fits = cfitsio(&load_error);
  if (!fits) {
    *error = "cannot write " + path + ": " + load_error;
    return false;
  }
  std::string temporary = path + ".part";
  std::remove(temporary.c_str());
  fitsfile* f = nullptr;
  int status = 0;
  long axes[2] = {im.width, im.lines};
  fits->create_diskfile(&f, temporary.c_str(), &status);
  // Calibrated counts have fractions and may be negative, so they need a float image; raw counts
  // are stored as unsigned 16-bit integers.
  fits->create_img(f, context.calibrated ? FLOAT_IMG : USHORT_IMG, 2, axes, &status);
  Keywords keywords(*fits, f, &status);
  standard_keywords(keywords, loaded, context);
  record_keywords(keywords, im.records);
  // Known only once all keywords with possibly long values are written, so it has to follow both
  // keyword functions.
  if (keywords.wrote_long_text()) fits->write_key_longwarn(f, &status);
  keywords.history("Converted by qxfile from " + std::string(base_name(loaded.path)) +
                   (loaded.compressed ? " (LZW-compressed)" : ""));
  if (context.calibrated)
    fits->write_img(f, TFLOAT, 1, LONGLONG(context.calibrated->size()),
                    const_cast<float*>(context.calibrated->data()), &status);
  else
    fits->write_img(f, TUSHORT, 1, LONGLONG(im.pixels.size()),
                    const_cast<uint16_t*>(im.pixels.data()), &status);
  // Comes last because the checksums cover the finished header and the data; a later change would
  // make them wrong.
  fits->write_chksum(f, &status);
  // Closed even after an error, so that the file handle is released, with a separate status so the
  // first error is the one reported. A null handle means the file was never created.
  int close_status = 0;
  if (f) fits->close_file(f, &close_status);
  if (status == 0) status = close_status;
  if (status == 0 && std::rename(temporary.c_str(), path.c_str()) == 0) return true;
  char text[FLEN_STATUS] = "";
  // With a status of 0 it is the rename that failed, and the reason is in errno instead of
  // cfitsio.
  if (status) fits->get_errstatus(status, text);
  *error = strprintf("cannot write %s: %s", path.c_str(), status ? text : std::strerror(errno));
  fits->clear_errmsg();
  std::remove(temporary.c_str());
  return false;
}

// Reentrancy depends on how the cfitsio library was built, so it is asked at run time. False as
// well when the library cannot be loaded.
bool fits_writer_thread_safe() {
  std::string error;
  const Cfitsio* fits = cfitsio(&error);
  return fits && fits->is_reentrant() != 0;
}

}  // namespace qxfile
