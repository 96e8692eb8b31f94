// The qxfile commands, apart from their command line: each runs over its files, writes
// its outputs, reports every file that fails and returns the exit status (0 when all
// went well, 1 when anything failed, 2 for options that do not go together).
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "qxfile/io.h"
#include "qxfile/products.h"

namespace qxfile {

// One JSON object for one file named, else one array of them.
int run_info(const std::vector<std::string>& files, bool json, const Io& io);
// `out` as lzw_output_path takes it (a directory named is created when missing); an
// existing output is replaced only with `force`.
int run_expand(const std::vector<std::string>& files, const std::string& out, bool force,
               const Io& io);
int run_compress(const std::vector<std::string>& files, const std::string& out, bool force,
                 const Io& io);
// Outputs beside each input, or in `out_dir` when it is given (created when missing); every
// image named unless a span is asked for. `calibrated`: real counts less the master dark.
int run_fits(const std::vector<std::string>& files, const std::string& out_dir,
             const ProductOptions& product, bool calibrated, const Io& io);
int run_png(const std::vector<std::string>& files, const std::string& out_dir,
            const ProductOptions& product, const Io& io);
// The table (CSV with `csv`) on the output, unless only a plot is asked for.
int run_templog(const std::string& file, bool csv, const std::string& plot, const Io& io);

struct KeogramOptions {
  std::vector<std::string> inputs;  // files and directories (searched below)
  std::string output;               // the PNG
  ProductOptions product;           // which images (a kind, when the inputs hold several)
  double interval = 0;              // seconds a column; 0: the sampling cadence
  bool ewogram = false;             // the east-west line below the keogram
  bool colour = false;              // red, green and blue from three filters
  std::string rgb;                  // the filter names of the colours; empty: by wavelength
};
int run_keogram(const KeogramOptions& options, const Io& io);

struct MovieOptions {
  std::vector<std::string> inputs;
  std::string output;  // the MP4
  ProductOptions product;
  double frame_rate = 10;
  std::string size;  // "WIDTHxHEIGHT"; empty: the images' own size
};
int run_movie(const MovieOptions& options, const Io& io);

struct DarksOptions {
  std::vector<std::string> inputs;  // the station's tree (its DARK and BIAS images are used)
  std::string library;              // the directory of the masters
  ProductOptions product;
  double band = 2;  // degrees of CCD temperature within one master
};
int run_darks(const DarksOptions& options, const Io& io);

struct NightOptions {
  std::vector<std::string> inputs;
  std::string output;  // the directory of the night's products
  ProductOptions product;
  double interval = 0;
  bool ewogram = true;
  std::string rgb;
  double frame_rate = 10;
  std::string size;
};
int run_night(const NightOptions& options, const Io& io);

}  // namespace qxfile
