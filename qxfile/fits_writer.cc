// The FITS image and its header keywords.
#include "qxfile/fits_writer.h"

#include <fitsio.h>

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <set>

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
  Keywords(fitsfile* f, int* status) : f_(f), status_(status) {}
  void text(const std::string& key, const std::string& value, const std::string& comment) {
    if (value.size() > 68) {  // longer than one card holds: the CONTINUE convention
      fits_write_key_longstr(f_, key.c_str(), value.c_str(), comment.c_str(), status_);
      long_text_ = true;
    } else {
      fits_write_key_str(f_, key.c_str(), value.c_str(), comment.c_str(), status_);
    }
  }
  void integer(const std::string& key, long long value, const std::string& comment) {
    fits_write_key_lng(f_, key.c_str(), value, comment.c_str(), status_);
  }
  void real(const std::string& key, double value, int decimals, const std::string& comment) {
    fits_write_key_fixdbl(f_, key.c_str(), value, decimals, comment.c_str(), status_);
  }
  void history(const std::string& line) { fits_write_history(f_, line.c_str(), status_); }
  bool wrote_long_text() const { return long_text_; }

 private:
  fitsfile* f_;
  int* status_;
  bool long_text_ = false;
};

std::string upper(std::string s) {
  for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

void standard_keywords(Keywords& k, const LoadedImage& loaded) {
  const HeaderRecords& r = loaded.image.records;
  const camera::MISC& m = r.misc;
  if (std::optional<std::string> start = exposure_start_iso(m))
    k.text("DATE-OBS", *start, "start of exposure, station clock");
  const ExposureType* type = exposure_type(m.exp_type);
  if (std::optional<double> seconds = exposure_seconds(r))
    k.real("EXPTIME", type && !type->integrates ? 0.0 : *seconds, 3, "[s] exposure time");
  if (type) k.text("IMAGETYP", type->imagetyp, std::string(type->name) + " exposure");
  std::string filter = field_text(m.filter_name);
  k.text("FILTER", filter.empty() ? strprintf("FILT%d", m.filter_wheel) : filter,
         strprintf("filter at wheel position %d", m.filter_wheel));
  k.integer("FILTPOS", m.filter_wheel, "filter wheel position (0-4)");
  k.text("INSTRUME", strprintf("QX camera %d", m.cam_no), "station camera");
  k.text("DETECTOR", field_text(r.sys.ccd.ccd_name), "CCD type");
  k.integer("XBINNING", r.exp.sbin, "serial binning (along a line)");
  k.integer("YBINNING", r.exp.pbin, "parallel binning (lines)");
  k.integer("XORGSUBF", r.exp.rorg, "region origin along the serial register");
  k.integer("YORGSUBF", r.exp.corg, "region origin in the parallel direction");
  k.integer("GAIN", r.exp.gain == 1 ? 4 : 1, "controller gain setting (1 or 4)");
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
  k.text("ROWORDER", "TOP-DOWN", "first data line is the top of the picture");
  k.text("BUNIT", "ADU", "raw counts of the camera");
}

void record_keywords(Keywords& k, const HeaderRecords& r) {
  static constexpr const char* kStatNames[] = {"CURRENT", "MIN", "MAX", "AVERAGE", "COUNT"};
  for (const Field& f : header_fields(r)) {
    if (kStandardFields.count(f.name)) continue;
    std::string key = upper(strprintf("HIERARCH QX %s %s", f.record, f.name));
    if (auto* n = std::get_if<int64_t>(&f.value)) {
      k.integer(key, *n, f.note);
    } else if (auto* t = std::get_if<std::string>(&f.value)) {
      k.text(key, *t, f.note);
    } else {
      const auto& s = std::get<camera::TempStats>(f.value);
      const int16_t values[] = {s.current, s.min, s.max, s.average, s.count};
      for (int i = 0; i < 4; ++i)
        k.real(key + " " + kStatNames[i], degrees(values[i]), 1, "[degC]");
      k.integer(key + " " + kStatNames[4], values[4], "readings");
    }
  }
}

}  // namespace

bool write_fits(const std::string& path, const LoadedImage& loaded, std::string* error) {
  const StationImage& im = loaded.image;
  std::string temporary = path + ".part";
  std::remove(temporary.c_str());
  fitsfile* f = nullptr;
  int status = 0;
  long axes[2] = {im.width, im.lines};
  fits_create_diskfile(&f, temporary.c_str(), &status);
  fits_create_img(f, USHORT_IMG, 2, axes, &status);
  Keywords keywords(f, &status);
  standard_keywords(keywords, loaded);
  record_keywords(keywords, im.records);
  if (keywords.wrote_long_text()) fits_write_key_longwarn(f, &status);
  keywords.history("Converted by qxfile from " + std::string(base_name(loaded.path)) +
                   (loaded.compressed ? " (LZW-compressed)" : ""));
  fits_write_img(f, TUSHORT, 1, LONGLONG(im.pixels.size()), const_cast<uint16_t*>(im.pixels.data()),
                 &status);
  fits_write_chksum(f, &status);
  int close_status = 0;
  if (f) fits_close_file(f, &close_status);
  if (status == 0) status = close_status;
  if (status == 0 && std::rename(temporary.c_str(), path.c_str()) == 0) return true;
  char text[FLEN_STATUS] = "";
  if (status) fits_get_errstatus(status, text);
  *error = strprintf("cannot write %s: %s", path.c_str(), status ? text : std::strerror(errno));
  fits_clear_errmsg();
  std::remove(temporary.c_str());
  return false;
}

bool fits_writer_thread_safe() { return fits_is_reentrant() != 0; }

}  // namespace qxfile
