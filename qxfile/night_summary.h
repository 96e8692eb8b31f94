// The night's summary: one row per image (its time, camera, filter, type, exposure, the
// centre mean the station's quick look takes, the fraction of pixels at the converter's
// ceiling, the CCD temperature, and the sun's and the moon's altitude at the site), as
// JSON for programs and CSV for spreadsheets.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "qxfile/catalogue.h"
#include "qxfile/night_span.h"

namespace qxfile {

struct SummaryRow {
  std::string file;
  std::string time_ut, station_time;  // ISO 8601
  int camera = 0, filter = 0;
  std::string filter_name, type;
  double exposure = 0;  // seconds
  double centre_mean = 0;
  double saturated = 0;  // fraction of the pixels
  std::optional<double> ccd_temperature;
  std::optional<double> sun_altitude, moon_altitude;  // degrees, with a site
  std::string calibration;
};

// The row of an image with its raw counts.
SummaryRow summary_row(const CatalogueEntry& entry, const StationImage& image,
                       const StationClock& clock);

// The mean of the central 16 x 16 pixels of the unbinned CCD, as the quick look takes it.
double centre_mean(const StationImage& image);

struct NightProduct {
  std::string file, caption, kind;  // kind: "keogram", "colour keogram", "movie"
};

std::string summary_json(const std::string& night, const StationClock& clock,
                         const std::vector<SummaryRow>& rows,
                         const std::vector<NightProduct>& products);
std::string summary_csv(const std::vector<SummaryRow>& rows);

}  // namespace qxfile
