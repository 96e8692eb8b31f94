// FITS files of station images: the counts and geometry read back through cfitsio, the
// keywords, and the outside checks: fitsverify and astropy must accept the files and see
// the same counts as the station's raw file.
#include "qxfile/fits_writer.h"

#include <fitsio.h>
#include <gtest/gtest.h>

#include <filesystem>

#include "qxfile/station_file.h"
#include "station/site.h"
#include "tests/external_tools.h"
#include "tests/station_image_files.h"
#include "tests/temp_dir.h"

namespace qxfile {
namespace {

namespace fs = std::filesystem;

// Checks write_fits by writing station images to a temporary directory and reading the FITS files
// back. convert takes the full path: an ImageSpec becomes raw bytes, load_image_file loads them
// and write_fits converts the result, so a loading fault shows here too. FitsFile reads the
// outcome through cfitsio, while the later tests hand the files to fitsverify or to astropy in a
// Python process and are skipped where those tools are missing. The specs start from
// auroral_image, whose values are the ones expected unless a test changes them.
class FitsWriterTest : public ::testing::Test {
 protected:
  // Writes the image as a station file and converts it; returns the FITS path.
  std::string convert(const qx_test::ImageSpec& spec, const std::string& name,
                      const FitsContext& context = {}) {
    std::string raw = (dir_ / name).string();
    qx_test::write_bytes(raw, qx_test::raw_image_file(spec));
    LoadResult r = load_image_file(raw);
    EXPECT_TRUE(r.loaded) << r.error;
    std::string fits = raw + ".fits", error;
    EXPECT_TRUE(write_fits(fits, *r.loaded, &error, context)) << error;
    return fits;
  }

  qx_test::TempDir temp_{"qxfile-fits"};
  // Must be declared after temp_, since members are initialised in order and this one uses its
  // path.
  fs::path dir_ = temp_.path();
};

// Keyword values as cfitsio reads them back ("" when missing).
struct FitsFile {
  explicit FitsFile(const std::string& path) {
    fits_open_diskfile(&f, path.c_str(), READONLY, &status);
  }
  ~FitsFile() {
    int s = 0;
    if (f) fits_close_file(f, &s);
  }
  // Gives the value as it stands on the card: strings keep their quotes and their padding to eight
  // characters. The local status keeps one missing keyword from blocking later reads.
  std::string key(const char* name) {
    char value[FLEN_VALUE] = "", comment[FLEN_COMMENT];
    int s = 0;
    fits_read_keyword(f, name, value, comment, &s);
    return s ? "" : value;
  }
  fitsfile* f = nullptr;
  int status = 0;
};

TEST_F(FitsWriterTest, CountsAndGeometryComeThroughUnchanged) {
  qx_test::ImageSpec spec = qx_test::auroral_image();
  spec.exp.cols = 300, spec.exp.rows = 200;  // 150 lines of 100 pixels
  spec.pattern = [](int line, int pixel) {
    return static_cast<uint16_t>(line == 0 && pixel == 0 ? 0
                                 : line == 1             ? 65535
                                                         : line * 400 + pixel);
  };
  FitsFile fits(convert(spec, "A1502030.000"));
  ASSERT_EQ(fits.status, 0);
  int bitpix = 0, naxis = 0;
  long axes[2] = {};
  int s = 0;
  fits_get_img_param(fits.f, 2, &bitpix, &naxis, axes, &s);
  EXPECT_EQ(bitpix, 16);
  EXPECT_EQ(axes[0], 100);
  EXPECT_EQ(axes[1], 150);
  EXPECT_EQ(fits.key("BZERO"), "32768");
  std::vector<uint16_t> counts(100 * 150);
  int any_null = 0;
  // Reading as TUSHORT applies BZERO, so the counts come back unsigned. The null pointer turns off
  // the check for undefined pixels.
  fits_read_img(fits.f, TUSHORT, 1, long(counts.size()), nullptr, counts.data(), &any_null, &s);
  ASSERT_EQ(s, 0);
  for (int line = 0; line < 150; ++line)
    for (int pixel = 0; pixel < 100; ++pixel)
      ASSERT_EQ(counts[line * 100 + pixel], spec.pattern(line, pixel)) << line << "," << pixel;
}

TEST_F(FitsWriterTest, KeywordsComeFromTheRecords) {
  FitsFile fits(convert(qx_test::auroral_image(), "A1502030.000"));
  // Values are compared as text, which fixes the number of decimals too, and an empty string means
  // that the keyword must be missing. For MJD-OBS, 21:30:05.27 is 77405.27 of 86400 s, hence
  // .89589433.
  const std::pair<const char*, const char*> expected[] = {
      {"DATE-OBS", "'2026-03-15T21:30:05.27'"},  // the station clock on UT: no offset known
      {"DATE-END", "'2026-03-15T21:30:35.27'"},
      {"TIMESYS", "'UTC     '"},
      {"MJD-OBS", "61114.89589433"},
      {"EXPTIME", "30.000"},
      {"IMAGETYP", "'LIGHT   '"},
      {"FILTER", "'OI557   '"},
      {"FILTPOS", "2"},
      {"INSTRUME", "'QX camera 0'"},
      {"DETECTOR", "'TH 7895B'"},
      {"XBINNING", "2"},
      {"YBINNING", "2"},
      {"XORGSUBF", "0"},
      {"YORGSUBF", "0"},
      {"GAIN", "2.00"},
      {"GAINSET", "1"},
      {"CCD-TEMP", "-42.3"},
      {"INT-TEMP", "21.5"},
      {"EXT-TEMP", ""},  // tee has no readings
      {"SITENAME", "'Test Station, 69.6 N 19.2 E'"},
      {"AZIMUTH", "'12.5    '"},
      {"LENS", "'F/1.4   '"},
      {"OBSERVER", "'AB      '"},
      {"SWCREATE", "'QX 5.0  '"},
      {"ROWORDER", "'TOP-DOWN'"},
      {"SKYNORTH", "'-Y      '"},
      {"SKYEAST", "'-X      '"},
      {"ZENPIX1", "129"},
      {"ZENPIX2", "129"},
      {"OBSGEO-B", ""},  // no site known
      {"SUNALT", ""},
      {"QX MISC AFB_ID", "3"},
      {"QX MISC TCF COUNT", "8"},
      {"QX CAM_SYS SPEED", "2"},
      {"QX CAM_EXP CLR_CNT", "5"},
      {"QX MISC EXP_SCALE", "1000"},
      {"QX MISC LOCATION", ""},  // given by SITENAME
  };
  // cfitsio finds the QX keywords by name without the word HIERARCH.
  for (const auto& [key, value] : expected) EXPECT_EQ(fits.key(key), value) << key;
}

TEST_F(FitsWriterTest, ExposureTypesGiveImageTypeAndTime) {
  struct Case {
    uint8_t exp_type;
    const char* imagetyp;
    const char* exptime;
  };
  // The cases share a recorded time of 30 s. Type 3, the bias, must still give 0.000, and type 65,
  // which has no image type, must lose IMAGETYP but keep its time.
  const Case cases[] = {{2, "'LIGHT   '", "30.000"}, {3, "'BIAS    '", "0.000"},
                        {4, "'LIGHT   '", "30.000"}, {5, "'DARK    '", "30.000"},
                        {6, "'FLAT    '", "30.000"}, {65, "", "30.000"}};
  for (const Case& c : cases) {
    qx_test::ImageSpec spec = qx_test::auroral_image();
    spec.misc.exp_type = c.exp_type;
    FitsFile fits(convert(spec, "image" + std::to_string(c.exp_type)));
    EXPECT_EQ(fits.key("IMAGETYP"), c.imagetyp) << int(c.exp_type);
    EXPECT_EQ(fits.key("EXPTIME"), c.exptime) << int(c.exp_type);
  }
  // The zeroed date gives no start, so no DATE-OBS. With this exp_scale the exposure time is
  // unknown, and EXPTIME must be missing, not 0.
  qx_test::ImageSpec undated = qx_test::auroral_image();
  undated.misc.exp_date = {};
  undated.misc.exp_scale = 3;
  FitsFile fits(convert(undated, "undated"));
  EXPECT_EQ(fits.key("DATE-OBS"), "");
  EXPECT_EQ(fits.key("EXPTIME"), "");
}

TEST_F(FitsWriterTest, CalibratedCountsAreRealNumbersAndSayWhichMaster) {
  qx_test::ImageSpec spec = qx_test::auroral_image();
  // One value for each pixel of the 256 x 256 image; write_fits refuses any other number.
  std::vector<float> counts(256 * 256);
  // The values run from -20.5 to 278.5, with signs and fractions that unsigned counts could not
  // hold. Each is exact in a float, so the comparison below needs no tolerance.
  for (size_t i = 0; i < counts.size(); ++i) counts[i] = float(i % 300) - 20.5f;
  FitsContext context{{}, &counts, "dark DARK_CAM0_2x2_30s_-42.0C.fits (-42.0 C)"};
  FitsFile fits(convert(spec, "A1502030.001", context));
  int bitpix = 0, s = 0;
  fits_get_img_type(fits.f, &bitpix, &s);
  EXPECT_EQ(bitpix, -32);
  std::vector<float> back(counts.size());
  int any_null = 0;
  fits_read_img(fits.f, TFLOAT, 1, long(back.size()), nullptr, back.data(), &any_null, &s);
  EXPECT_EQ(back, counts);
  EXPECT_EQ(fits.key("DARKFILE"), "'dark DARK_CAM0_2x2_30s_-42.0C.fits (-42.0 C)'");
  EXPECT_EQ(fits.key("CALSTAT"), "'D       '");
}

// The files of several geometries and header texts, for the outside checks.
std::vector<std::pair<std::string, qx_test::ImageSpec>> sample_images() {
  std::vector<std::pair<std::string, qx_test::ImageSpec>> samples;
  for (int16_t bin : {1, 2, 4}) {
    qx_test::ImageSpec spec = qx_test::auroral_image(1);
    spec.exp.sbin = spec.exp.pbin = bin;
    samples.push_back({"A1512030.00" + std::to_string(bin), spec});
  }
  qx_test::ImageSpec bias = qx_test::auroral_image();
  bias.misc.exp_type = 3;
  // At binning 2 this makes 400 / 2 = 200 lines, so the sample is not square and swapped axes
  // cannot pass unseen.
  bias.exp.cols = 400;
  // With more than 68 characters the text takes the CONTINUE branch of Keywords::text, and its
  // apostrophe has to be doubled inside a FITS string.
  camera::set_text_field(bias.misc.location,
                         "A long location text that fills the station's field: 80 characters, "
                         "all used");
  samples.push_back({"B1502000.000", bias});
  return samples;
}

TEST_F(FitsWriterTest, FitsverifyFindsNoFault) {
  std::string fitsverify = qx_test::fitsverify_program();
  if (fitsverify.empty())
    GTEST_SKIP() << "fitsverify is not installed (tools/setup.sh installs it)";
  station::SiteRecord site{true, {69.65, 18.96, 100}, 1};
  std::vector<float> calibrated(256 * 256, -1.5f);
  // Three ways through write_fits: no site, a site with its sun and moon keywords, and a float
  // image. The context holds a pointer to calibrated, which must outlive the loop.
  std::vector<std::pair<std::string, FitsContext>> contexts = {
      {"", {}}, {".site", {site, nullptr, ""}}, {".calibrated", {site, &calibrated, "dark X"}}};
  for (const auto& [name, spec] : sample_images())
    for (const auto& [suffix, context] : contexts) {
      // The 256 * 256 calibrated values fit just the samples with binning 2 and 512 cols, as 512 /
      // 2 = 256.
      if (context.calibrated && (spec.exp.sbin != 2 || spec.exp.cols != 512)) continue;
      qx_test::Command c =
          qx_test::run_shell(fitsverify + " " + convert(spec, name + suffix, context));
      EXPECT_EQ(c.status, 0) << c.output;
      // The summary line is checked besides the exit status, so that a mere warning fails the
      // test.
      EXPECT_NE(c.output.find("Verification found 0 warning(s) and 0 error(s)"), std::string::npos)
          << name << suffix << ":\n"
          << c.output;
    }
}

TEST_F(FitsWriterTest, SiteTimesAndAltitudesAgreeWithAstropy) {
  std::string python = qx_test::astropy_python();
  if (python.empty()) GTEST_SKIP() << "no Python with astropy (tools/setup.sh installs it)";
  // The station clock an hour ahead of UT; astropy offline (no IERS download), altitudes
  // without refraction, the moon seen from the site.
  const char* script = R"(
import sys, warnings
from astropy.utils import iers
iers.conf.auto_download = False
iers.conf.auto_max_age = None
iers.conf.iers_degraded_accuracy = "ignore"
warnings.simplefilter("ignore")
import astropy.units as u
from astropy.coordinates import AltAz, EarthLocation, get_body, get_sun
from astropy.io import fits
from astropy.time import Time
h = fits.getheader(sys.argv[1])
assert h['TIMESYS'] == 'UTC'
start, middle, end = (Time(h[k], scale='utc') for k in ('DATE-OBS', 'DATE-AVG', 'DATE-END'))
assert abs((end - start).sec - h['EXPTIME']) < 0.01, (end - start).sec
assert abs((middle - start).sec - h['EXPTIME'] / 2) < 0.01
assert abs(start.mjd - h['MJD-OBS']) < 1e-7
assert h['DATE-OBS'] == sys.argv[2], h['DATE-OBS']
site = EarthLocation(lat=h['OBSGEO-B'] * u.deg, lon=h['OBSGEO-L'] * u.deg, height=h['OBSGEO-H'] * u.m)
assert (h['SITELAT'], h['SITELONG']) == (h['OBSGEO-B'], h['OBSGEO-L'])
frame = AltAz(obstime=middle, location=site)
sun = get_sun(middle).transform_to(frame).alt.deg
moon = get_body('moon', middle, site).transform_to(frame).alt.deg
print('site %.3f %.3f %.0f sun %s moon %s' % (h['OBSGEO-B'], h['OBSGEO-L'], h['OBSGEO-H'],
      abs(sun - h['SUNALT']) < 0.02, abs(moon - h['MOONALT']) < 0.03))
)";
  station::SiteRecord site{true, {69.65, 18.96, 100}, 1};
  struct Case {
    int day, hour;
  };
  for (Case c : {Case{15, 21}, Case{16, 4}, Case{28, 12}}) {
    qx_test::ImageSpec spec = qx_test::auroral_image();
    spec.misc.exp_date.day = uint8_t(c.day);
    spec.misc.exp_time.hour = uint8_t(c.hour);
    std::string fits =
        convert(spec, "A" + std::to_string(c.day) + "02030.000", {site, nullptr, ""});
    char ut[40];
    // The station clock is an hour ahead, so hour 21 must come out as 20 in UT. A case needs an
    // hour of at least 1, because the day is not carried back here.
    std::snprintf(ut, sizeof ut, "2026-03-%02dT%02d:30:05.27", c.day, c.hour - 1);
    qx_test::Command r =
        qx_test::run_shell(python + " -c " + qx_test::shell_quote(script) + " " + fits + " " + ut);
    // A failed assert ends the script before it prints this line, so the comparison covers the
    // time checks as well as the altitudes.
    EXPECT_EQ(r.output, "site 69.650 18.960 100 sun True moon True\n") << c.day << " " << c.hour;
  }
}

TEST_F(FitsWriterTest, AstropySeesTheStationsCounts) {
  std::string python = qx_test::astropy_python();
  if (python.empty()) GTEST_SKIP() << "no Python with astropy (tools/setup.sh installs it)";
  // The counts astropy reads must be the raw file's, read here with numpy alone.
  const char* script = R"(
import sys, numpy
from astropy.io import fits
raw, path, lines, width, imagetyp, location = sys.argv[1:]
lines, width = int(lines), int(width)
with fits.open(path) as f:
    h, data = f[0].header, f[0].data
    assert data.shape == (lines, width), data.shape
    assert data.dtype == numpy.uint16, data.dtype
    counts = numpy.fromfile(raw, dtype='<u2', offset=512)[:lines * width].reshape(lines, width)
    assert (data == counts).all(), 'counts differ'
    assert h['IMAGETYP'] == imagetyp, h['IMAGETYP']
    assert h['SITENAME'] == location, h['SITENAME']
    assert h['DATE-OBS'] == '2026-03-15T21:30:05.27'
    assert h['HIERARCH QX CAM_SYS DATA_BITS'] == 14
    assert h['HIERARCH QX MISC TCF MIN'] == -43.0
    assert h['ROWORDER'] == 'TOP-DOWN'
print('ok')
)";
  for (const auto& [name, spec] : sample_images()) {
    // The same path to which convert writes the raw file, so the script can compare both files.
    std::string raw = (dir_ / name).string();
    std::string fits = convert(spec, name);
    int lines = spec.exp.cols / spec.exp.sbin, width = spec.exp.rows / spec.exp.pbin;
    std::string imagetyp = spec.misc.exp_type == 3 ? "BIAS" : "LIGHT";
    // The location contains spaces and must be quoted to reach the script as one argument.
    qx_test::Command c =
        qx_test::run_shell(python + " -c " + qx_test::shell_quote(script) + " " + raw + " " + fits +
                           " " + std::to_string(lines) + " " + std::to_string(width) + " " +
                           imagetyp + " " + qx_test::shell_quote(spec.misc.location));
    EXPECT_EQ(c.output, "ok\n") << name;
  }
}

}  // namespace
}  // namespace qxfile
