// Steps the product commands share on the images they gathered: the lines through the
// zenith of each (on all cores, failures reported in the images' order), and the tally of
// the master darks used, which every calibrated product reports.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "qxfile/batch.h"
#include "qxfile/keogram_sets.h"
#include "qxfile/products.h"

namespace qxfile {

// How many images each calibration was made with ("dark DARK_CAM0_2x2_30s_-30.0C.fits").
using Calibrations = std::map<std::string, int>;
// "qxfile: calibrated N images with NOTE", one line each, on the output.
void print_calibrations(const Calibrations& calibrations, const Io& io);

// The files gathering could not read, as failures of the batch.
void report_failures(const Gathered& gathered, Batch& batch);

// The lines of every image gathered (calibrated when darks are given), in time order.
std::vector<ImageLines> collect_lines(const Gathered& gathered, Batch& batch, const Io& io,
                                      Calibrations* calibrations);

// The first form of each image, as the batch names it.
std::vector<std::string> image_paths(const std::vector<CatalogueEntry>& images);

}  // namespace qxfile
