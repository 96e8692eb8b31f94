// qxfile: reads, converts and summarises the station's data files (image files raw or
// compressed, the temperature log) for the tools people already use: FITS, PNG, CSV,
// keograms.
#include <CLI/CLI.hpp>

#include "qxfile/batch.h"
#include "qxfile/commands.h"

int main(int argc, char** argv) {
  CLI::App app{"qxfile: read, convert and summarise the station's image files and logs", "qxfile"};
  app.require_subcommand(1);
  qxfile::Io io;
  io.progress = qxfile::errors_on_terminal();
  io.jobs = qxfile::all_cores();
  app.add_option("-j,--jobs", io.jobs, "files worked on at once (default: one per core)")
      ->check(CLI::Range(1, 256));
  int status = 0;
  std::vector<std::string> files;
  std::string out;
  bool json = false, csv = false, force = false;

  CLI::App* info =
      app.add_subcommand("info", "header field by field, size check, pixel statistics");
  info->add_option("FILE", files, "image files (raw or compressed) or directories")->required();
  info->add_flag("--json", json, "JSON for scripts: an object for one file, else an array");
  info->callback([&] { status = qxfile::run_info(files, json, io); });

  CLI::App* expand = app.add_subcommand("expand", "LZW-compressed files back to raw files");
  expand->add_option("FILE", files, "compressed files")->required();
  expand->add_option("-o,--output", out,
                     "output file (one input; - for standard output) or directory (several, "
                     "or ending in /)");
  expand->add_flag("-f,--force", force, "replace outputs that exist");
  expand->callback([&] { status = qxfile::run_expand(files, out, force, io); });

  CLI::App* compress = app.add_subcommand("compress", "files into the station's LZW format");
  compress->add_option("FILE", files, "files to compress")->required();
  compress->add_option("-o,--output", out,
                       "output file (one input; - for standard output) or directory (several, "
                       "or ending in /)");
  compress->add_flag("-f,--force", force, "replace outputs that exist");
  compress->callback([&] { status = qxfile::run_compress(files, out, force, io); });

  CLI::App* fits = app.add_subcommand("fits", "images as FITS files (raw counts, full header)");
  fits->add_option("FILE", files, "image files (raw or compressed) or directories")->required();
  fits->add_option("-o,--output", out, "directory of the FITS files (default: beside each input)");
  fits->callback([&] { status = qxfile::run_fits(files, out, io); });

  CLI::App* png = app.add_subcommand("png", "images as 8-bit PNG quick looks (automatic stretch)");
  png->add_option("FILE", files, "image files (raw or compressed) or directories")->required();
  png->add_option("-o,--output", out, "directory of the PNG files (default: beside each input)");
  png->callback([&] { status = qxfile::run_png(files, out, io); });

  std::string log, plot;
  CLI::App* templog = app.add_subcommand("templog", "the temperature log as a table, CSV or plot");
  templog->add_option("FILE", log, "temperature log")->required();
  templog->add_flag("--csv", csv, "comma-separated values instead of the table");
  templog->add_option("--plot", plot,
                      "draw the temperatures into this PNG file instead (with --csv: as well)");
  templog->callback([&] { status = qxfile::run_templog(log, csv, plot, io); });

  qxfile::KeogramOptions keo;
  CLI::App* keogram = app.add_subcommand("keogram", "keogram of a night's images into a PNG");
  keogram->add_option("FILE-OR-DIR", keo.inputs, "image files or directories")->required();
  keogram->add_option("-o,--output", keo.output, "the keogram PNG")->required();
  keogram->add_option("--camera", keo.camera, "only this camera's images");
  keogram->add_option("--filter", keo.filter, "only images through this filter position");
  keogram->add_option("--type", keo.type, "only this exposure type (1 auroral ... 6 flat)");
  keogram->callback([&] { status = qxfile::run_keogram(keo, io); });

  try {
    app.parse(argc, argv);
  } catch (const CLI::ParseError& e) {
    return app.exit(e) == 0 ? 0 : 2;  // help asked for, or a usage error
  }
  return status;
}
