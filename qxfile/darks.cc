// Master darks: sets, medians, the library's FITS files and the calibration.
#include "qxfile/darks.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <map>

#include "qxfile/cfitsio.h"
#include "qxfile/record_fields.h"
#include "qxfile/station_names.h"
#include "qxfile/text.h"

namespace qxfile {

namespace fs = std::filesystem;

namespace {

// The exp_type codes that dark_sets collects; images of other kinds are passed over. The bias code
// also makes an exposure count as 0 seconds, whatever time its header holds.
constexpr uint8_t kBiasType = 3, kDarkType = 5;
// Half a millisecond, because write_master stores EXPTIME with three decimals: a dark of 0.12345 s
// is read back as 0.123, which is 0.00045 off and must still match an image of 0.12345 s.
constexpr double kSameExposure = 0.0005;  // seconds

// NaN stands for an unknown temperature, when the tcf block counts no readings. Comparisons with
// NaN are false, so callers test for it before they order or group by the result.
double ccd_temperature(const HeaderRecords& r) {
  return r.misc.tcf.count > 0 ? degrees(r.misc.tcf.current) : std::nan("");
}

// Frames may be combined only when all of these agree. The defaulted comparison gives both the
// map's ordering and the equality test in dark_sets, so a field added here splits the sets further
// without other changes.
struct SetKey {
  int type, camera, sbin, pbin, corg, rorg, cols, rows;
  int64_t exposure_ms;
  auto operator<=>(const SetKey&) const = default;
};

// Whole milliseconds make exposures comparable exactly: 9.9996 s and 10.0 s both give 10000. An
// exposure that cannot be read counts as 0.
SetKey key_of(const CatalogueEntry& e) {
  const HeaderRecords& r = e.records;
  double seconds = r.misc.exp_type == kBiasType ? 0 : exposure_seconds(r).value_or(0);
  return {r.misc.exp_type, r.misc.cam_no, r.exp.sbin,
          r.exp.pbin,      r.exp.corg,    r.exp.rorg,
          r.exp.cols,      r.exp.rows,    std::llround(seconds * 1000)};
}

// A 10 s dark of camera 2 at 2x2 binning and -40 degrees gives DARK_CAM2_2x2_10s_-40.0C, a bias
// BIAS_CAM2_2x2_-40.0C. The temperature is rounded to a tenth, so different masters can get the
// same name; name_apart handles that.
std::string master_name(const Master& m) {
  std::string name =
      strprintf("%s_CAM%d_%dx%d", m.bias ? "BIAS" : "DARK", m.camera, m.sbin, m.pbin);
  if (!m.bias) name += strprintf("_%gs", m.exposure);
  return name +
         (std::isnan(m.temperature) ? std::string("_notemp") : strprintf("_%+.1fC", m.temperature));
}

// Keyword writing that stops at the first cfitsio error.
struct FitsOut {
  const Cfitsio& fits;
  fitsfile* f = nullptr;
  int status = 0;
  void text(const char* key, const std::string& value, const char* comment) {
    fits.write_key_str(f, key, value.c_str(), comment, &status);
  }
  void integer(const char* key, long long value, const char* comment) {
    fits.write_key_lng(f, key, value, comment, &status);
  }
  void real(const char* key, double value, int decimals, const char* comment) {
    fits.write_key_fixdbl(f, key, value, decimals, comment, &status);
  }
};

// Also empties cfitsio's message stack, which would otherwise carry this failure's messages over
// to the next file.
std::string fits_error(const Cfitsio& fits, int status) {
  char text[FLEN_STATUS] = "";
  fits.get_errstatus(status, text);
  fits.clear_errmsg();
  return text;
}

// An unknown temperature on either side counts as very far, so a master of known temperature wins
// over one without. When the image's own is unknown, all masters are equally far.
double temperature_distance(double a, double b) {
  return std::isnan(a) || std::isnan(b) ? 1e9 : std::fabs(a - b);
}

}  // namespace

// Groups by key first, then walks each group from cold to warm and cuts it greedily into bands.
// The sets come out in key order, coldest first within a key.
std::vector<DarkSet> dark_sets(const std::vector<CatalogueEntry>& images, double band) {
  std::map<SetKey, std::vector<CatalogueEntry>> by_key;
  for (const CatalogueEntry& e : images)
    if (e.records.misc.exp_type == kBiasType || e.records.misc.exp_type == kDarkType)
      by_key[key_of(e)].push_back(e);
  std::vector<DarkSet> sets;
  for (auto& [key, frames] : by_key) {
    std::stable_sort(frames.begin(), frames.end(),
                     [](const CatalogueEntry& a, const CatalogueEntry& b) {
                       double ta = ccd_temperature(a.records), tb = ccd_temperature(b.records);
                       // Without this test NaN would compare equal to every temperature, which is
                       // no valid ordering for the sort.
                       if (std::isnan(ta) != std::isnan(tb)) return std::isnan(tb);  // unknown last
                       return ta < tb;
                     });
    for (const CatalogueEntry& f : frames) {
      double t = ccd_temperature(f.records);
      // The last set may belong to the previous key, so the key is checked before a frame joins
      // it.
      if (!sets.empty() && key_of(sets.back().frames.front()) == key) {
        double coldest = ccd_temperature(sets.back().frames.front().records);
        // The band is measured from the set's coldest frame, not from the previous one, so a set
        // cannot drift wider than the band. With a band of 2, frames at -40, -38.5 and -37.5 give
        // one set of the first two (1.5 apart) and a new set from -37.5 (2.5 apart). Frames of
        // unknown temperature form a set of their own.
        if ((std::isnan(t) && std::isnan(coldest)) || (!std::isnan(t) && t - coldest <= band)) {
          sets.back().frames.push_back(f);
          continue;
        }
      }
      sets.push_back({{f}});
    }
  }
  return sets;
}

// Loads all frames of the set into memory at once, as the median needs every value of a pixel
// together. A frame that fails costs only itself; there is no master only when none loads.
std::optional<Master> median_master(const DarkSet& set, std::vector<PathError>* failures) {
  std::vector<StationImage> frames;
  for (const CatalogueEntry& e : set.frames) {
    LoadResult r = load_entry(e);
    if (r.loaded)
      frames.push_back(std::move(r.loaded->image));
    else
      failures->push_back({e.forms.front(), r.error});
  }
  if (frames.empty()) return std::nullopt;
  const HeaderRecords& r = frames.front().records;
  Master m;
  m.bias = r.misc.exp_type == kBiasType;
  m.camera = r.misc.cam_no, m.sbin = r.exp.sbin, m.pbin = r.exp.pbin;
  m.exposure = m.bias ? 0 : exposure_seconds(r).value_or(0);
  m.width = frames.front().width, m.lines = frames.front().lines;
  m.count = int(frames.size());
  double sum = 0;
  int known = 0;
  // Start values that any real reading replaces; when no frame has a temperature they become NaN
  // below, so infinities never reach the file.
  m.coldest = INFINITY, m.warmest = -INFINITY;
  m.first = INT64_MAX, m.last = INT64_MIN;
  for (const CatalogueEntry& e : set.frames) {
    m.first = std::min(m.first, e.start), m.last = std::max(m.last, e.start);
  }
  for (const StationImage& f : frames) {
    double t = ccd_temperature(f.records);
    if (std::isnan(t)) continue;
    sum += t, ++known;
    m.coldest = std::min(m.coldest, t), m.warmest = std::max(m.warmest, t);
  }
  m.temperature = known ? sum / known : std::nan("");
  if (!known) m.coldest = m.warmest = std::nan("");
  m.counts.resize(frames.front().pixels.size());
  // Refilled for each pixel, since nth_element reorders it. The frames must have at least as many
  // pixels as the first one.
  std::vector<uint16_t> values(frames.size());
  const size_t mid = frames.size() / 2;
  for (size_t i = 0; i < m.counts.size(); ++i) {
    for (size_t k = 0; k < frames.size(); ++k) values[k] = frames[k].pixels[i];
    // A partial sort is enough: it puts the middle value in place with nothing larger before it.
    // For an even count the lower middle value is then the largest of the first half. Values 20,
    // 10, 14, 11 give upper 14 and lower 11, and (11 + 14 + 1) / 2 = 13, the mean 12.5 rounded up.
    std::nth_element(values.begin(), values.begin() + mid, values.end());
    uint32_t upper = values[mid];
    if (frames.size() % 2) {
      m.counts[i] = uint16_t(upper);
    } else {
      uint32_t lower = *std::max_element(values.begin(), values.begin() + mid);
      m.counts[i] = uint16_t((lower + upper + 1) / 2);
    }
  }
  m.name = master_name(m) + ".fits";
  return m;
}

// Builds the name afresh rather than appending to the current one, so a repeated call does not
// pile up suffixes. The first master, n = 1, keeps its plain name.
void name_apart(Master& m, int n) {
  if (n > 1) m.name = master_name(m) + strprintf("_%d.fits", n);
}

bool write_master(const std::string& dir, Master& m, const StationClock& clock,
                  std::string* error) {
  std::string path = (fs::path(dir) / m.name).string();
  // Written under another name and renamed at the end, so a failed run leaves an existing master
  // as it was. A leftover does not end in .fits, so DarkLibrary::open passes over it.
  std::string temporary = path + ".part";
  // cfitsio refuses to create a file that already exists, so a leftover of an interrupted run has
  // to go first.
  std::remove(temporary.c_str());
  std::string load_error;
  const Cfitsio* fits = cfitsio(&load_error);
  if (!fits) {
    *error = "cannot write " + path + ": " + load_error;
    return false;
  }
  FitsOut k{*fits};
  long axes[2] = {m.width, m.lines};
  fits->create_diskfile(&k.f, temporary.c_str(), &k.status);
  fits->create_img(k.f, USHORT_IMG, 2, axes, &k.status);
  k.text("IMAGETYP", m.bias ? "BIAS" : "DARK", m.bias ? "master bias" : "master dark");
  k.text("COMBINE", "MEDIAN", "median of each pixel over the frames");
  k.integer("NCOMBINE", m.count, "frames combined");
  k.text("INSTRUME", strprintf("QX camera %d", m.camera), "station camera");
  k.integer("QXCAMERA", m.camera, "station camera number");
  k.integer("XBINNING", m.sbin, "serial binning (along a line)");
  k.integer("YBINNING", m.pbin, "parallel binning (lines)");
  k.real("EXPTIME", m.exposure, 3, "[s] exposure time of each frame");
  // An unknown temperature is left out of the header, as a FITS number cannot be NaN.
  if (!std::isnan(m.temperature)) {
    k.real("CCD-TEMP", m.temperature, 2, "[degC] mean CCD temperature of the frames");
    k.real("CCDTMIN", m.coldest, 1, "[degC] coldest frame");
    k.real("CCDTMAX", m.warmest, 1, "[degC] warmest frame");
  }
  k.text("TIMESYS", "UTC", "times in UT");
  k.text("DATE-BEG", iso_time(clock.ut(m.first)), "first frame's exposure start");
  k.text("DATE-END", iso_time(clock.ut(m.last)), "last frame's exposure start");
  k.text("BUNIT", "ADU", "raw counts of the camera");
  fits->write_img(k.f, TUSHORT, 1, LONGLONG(m.counts.size()), m.counts.data(), &k.status);
  // The checksums cover header and data, so this must follow the last keyword and the pixels.
  fits->write_chksum(k.f, &k.status);
  // The close gets its own status so that it neither hides nor is hidden by an earlier error. It
  // flushes the last buffers, so a full disk may show only here, before the rename.
  int close_status = 0;
  if (k.f) fits->close_file(k.f, &close_status);
  if (k.status == 0) k.status = close_status;
  if (k.status == 0 && std::rename(temporary.c_str(), path.c_str()) == 0) return true;
  *error =
      "cannot write " + path + ": " + (k.status ? fits_error(*fits, k.status) : "rename failed");
  std::remove(temporary.c_str());
  return false;
}

// All or nothing: one .fits file that is not a readable master fails the whole library. An empty
// directory gives an empty library, and cfitsio is not loaded for it.
std::optional<DarkLibrary> DarkLibrary::open(const std::string& dir, std::string* error) {
  std::error_code ec;
  if (!fs::is_directory(dir, ec)) {
    *error = dir + ": no library of master darks there";
    return std::nullopt;
  }
  DarkLibrary library;
  std::vector<std::string> files;
  for (const auto& entry : fs::directory_iterator(dir, ec))
    if (entry.path().extension() == ".fits") files.push_back(entry.path().string());
  // Directory order is unspecified. Sorting makes the choice between equally near masters
  // repeatable, as reference keeps the first it meets.
  std::sort(files.begin(), files.end());
  std::string load_error;
  const Cfitsio* fits = files.empty() ? nullptr : cfitsio(&load_error);
  if (!files.empty() && !fits) {
    *error = dir + ": " + load_error;
    return std::nullopt;
  }
  for (const std::string& file : files) {
    fitsfile* f = nullptr;
    int status = 0;
    fits->open_diskfile(&f, file.c_str(), READONLY, &status);
    Master m;
    char type[FLEN_VALUE] = "";
    long axes[2] = {0, 0};
    int naxis = 0;
    fits->read_key(f, TSTRING, "IMAGETYP", type, nullptr, &status);
    fits->read_key(f, TINT, "QXCAMERA", &m.camera, nullptr, &status);
    fits->read_key(f, TINT, "XBINNING", &m.sbin, nullptr, &status);
    fits->read_key(f, TINT, "YBINNING", &m.pbin, nullptr, &status);
    fits->read_key(f, TDOUBLE, "EXPTIME", &m.exposure, nullptr, &status);
    fits->read_key(f, TINT, "NCOMBINE", &m.count, nullptr, &status);
    // The number of axes is read separately because get_img_size fills at most the two asked for
    // and would not reveal a data cube.
    fits->get_img_dim(f, &naxis, &status);
    fits->get_img_size(f, 2, axes, &status);
    int temp_status = 0;
    if (fits->read_key(f, TDOUBLE, "CCD-TEMP", &m.temperature, nullptr, &temp_status))
      m.temperature = std::nan("");
    m.bias = std::string(type) == "BIAS";
    m.width = int(axes[0]), m.lines = int(axes[1]);
    if (status == 0 && naxis == 2) {
      m.counts.resize(size_t(m.width) * m.lines);
      int any_null = 0;
      fits->read_img(f, TUSHORT, 1, LONGLONG(m.counts.size()), nullptr, m.counts.data(), &any_null,
                     &status);
    }
    int close_status = 0;
    if (f) fits->close_file(f, &close_status);
    if (status || naxis != 2) {
      *error = file +
               ": not a master of the library: " + (status ? fits_error(*fits, status) : "not 2-D");
      return std::nullopt;
    }
    m.name = fs::path(file).filename().string();
    library.masters_.push_back(std::move(m));
  }
  return library;
}

// One pass finds three candidates: the dark of the image's own exposure, the bias, and the dark of
// the nearest other exposure. The order of use is dark, then bias with scaled dark current, then
// bias alone. An empty result means no usable master, and the note says so.
std::vector<float> DarkLibrary::reference(const StationImage& image, std::string* note) const {
  const HeaderRecords& r = image.records;
  const double t = ccd_temperature(r);
  const double exposure = r.misc.exp_type == kBiasType ? 0 : exposure_seconds(r).value_or(0);
  // The size is checked as well as the binning, so the counts of a match line up with the image's
  // pixels one to one.
  auto fits = [&](const Master& m) {
    return m.camera == r.misc.cam_no && m.sbin == r.exp.sbin && m.pbin == r.exp.pbin &&
           m.width == image.width && m.lines == image.lines;
  };
  const Master *dark = nullptr, *bias = nullptr, *other = nullptr;
  // Strictly nearer, so on a tie the earlier master stays.
  auto closer = [&](const Master* best, const Master& m) {
    return !best ||
           temperature_distance(m.temperature, t) < temperature_distance(best->temperature, t);
  };
  for (const Master& m : masters_) {
    if (!fits(m)) continue;
    if (m.bias) {
      if (closer(bias, m)) bias = &m;
    } else if (std::fabs(m.exposure - exposure) < kSameExposure) {
      if (closer(dark, m)) dark = &m;
    } else if (!other || std::fabs(m.exposure - exposure) < std::fabs(other->exposure - exposure) ||
               (std::fabs(m.exposure - exposure) == std::fabs(other->exposure - exposure) &&
                closer(other, m))) {
      other = &m;
    }
  }
  auto temperature = [](const Master& m) {
    return std::isnan(m.temperature) ? std::string("") : strprintf(" (%.1f C)", m.temperature);
  };
  std::vector<float> ref;
  if (dark) {
    *note = "dark " + dark->name + temperature(*dark);
    ref.assign(dark->counts.begin(), dark->counts.end());
  } else if (bias && other && other->exposure > 0) {
    // Dark current is taken to grow in proportion to time, on top of a constant bias. With bias
    // 100, a 10 s dark of 140 and an image of 5 s, the scale is 0.5 and the reference 100 + 40 *
    // 0.5 = 120.
    double scale = exposure / other->exposure;
    *note = "bias " + bias->name + temperature(*bias) +
            strprintf(" with the dark current of %s scaled %.3gx", other->name.c_str(), scale);
    ref.resize(bias->counts.size());
    for (size_t i = 0; i < ref.size(); ++i)
      ref[i] = float(bias->counts[i] + (double(other->counts[i]) - bias->counts[i]) * scale);
  } else if (bias) {
    *note = "bias " + bias->name + temperature(*bias) + " (no dark of this camera and binning)";
    ref.assign(bias->counts.begin(), bias->counts.end());
  } else {
    *note = strprintf("no master dark or bias for camera %d at %dx%d binning", r.misc.cam_no,
                      r.exp.sbin, r.exp.pbin);
  }
  return ref;
}

// Works in place on the reference and does no clamping: a raw 100 less 103.5 stays -3.5, so the
// noise around zero keeps its mean.
std::vector<float> DarkLibrary::calibrated_counts(const StationImage& image,
                                                  std::string* note) const {
  std::vector<float> ref = reference(image, note);
  if (ref.empty()) return ref;
  for (size_t i = 0; i < ref.size(); ++i) ref[i] = float(image.pixels[i]) - ref[i];
  return ref;
}

std::string DarkLibrary::calibrate(StationImage& image) const {
  std::string note;
  std::vector<float> ref = reference(image, &note);
  if (ref.empty()) return note;
  // The largest count of the converter: 14 bits give 16383. The clamp keeps the shift valid and
  // the result within 16 bits.
  const uint16_t ceiling =
      uint16_t((1u << std::clamp<unsigned>(image.records.sys.data_bits(), 1, 16)) - 1);
  for (size_t i = 0; i < ref.size(); ++i) {
    uint16_t& v = image.pixels[i];
    if (v >= ceiling) continue;  // saturated stays saturated
    // The upper bound stays one below the ceiling because a scaled reference can be negative and
    // raise a count, and an unsaturated pixel must not end up looking saturated.
    v = uint16_t(std::clamp(std::lround(v - ref[i]), 0l, long(ceiling) - 1));
  }
  return note;
}

}  // namespace qxfile
