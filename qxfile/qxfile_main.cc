// qxfile: reads, converts and summarises the station's data files (image files raw or
// compressed, the temperature log) for the tools people already use: FITS, PNG, CSV,
// keograms.
#include <CLI/CLI.hpp>

#include "qxfile/batch.h"
#include "qxfile/commands.h"

namespace {

// The options every product command takes: the span, the site and the kinds of image.
void add_product_options(CLI::App* command, qxfile::ProductOptions& p, bool darks = true) {
  // CLI11 keeps references to these fields and fills them during the parse, so p must live until
  // the parse is over.
  command->add_option("--night", p.span.night, "the night of this evening's date (YYYY-MM-DD)");
  command->add_option("--from", p.span.from,
                      "from this time (HH:MM in the night, or YYYY-MM-DD HH:MM)");
  command->add_option("--to", p.span.to,
                      "until this time (HH:MM in the night, or YYYY-MM-DD HH:MM)");
  command->add_option(
      "--startup", p.site.startup,
      "the station's startup file, for its site (default QX_START.DAT in QX_FILES)");
  command->add_option("--site", p.site.site,
                      "the site: LAT,LON[,ELEV] (degrees north and east, metres)");
  // Both limits are accepted; a value beyond them is a usage error.
  command->add_option("--utc-offset", p.site.utc_offset, "hours the station clock is ahead of UT")
      ->check(CLI::Range(-14.0, 14.0));
  // These three are optionals: one left out matches every image, while 0 is still a value that can
  // be asked for.
  command->add_option("--camera", p.camera, "only this camera's images");
  command->add_option("--filter", p.filter, "only images through this filter position");
  command->add_option("--type", p.type, "only this exposure type (1 auroral ... 6 flat)");
  // The command that builds the library passes false, since there the masters are the output.
  if (darks)
    command->add_option("--darks", p.darks, "subtract the nearest master dark of this library");
}

// A command over the station's image tree that writes into one output.
CLI::App* tree_command(CLI::App& app, const char* name, const char* what,
                       std::vector<std::string>& root, std::string& output,
                       const char* output_what) {
  // The app owns the subcommand, and the pointer returned serves for adding further options.
  CLI::App* command = app.add_subcommand(name, what);
  // Bound to a vector, so several roots can be given, and at least one is needed.
  command->add_option("ROOT", root, "the station's image tree")->required();
  command->add_option("-o,--output", output, output_what)->required();
  return command;
}

}  // namespace

// Declares the commands, then parses. Each command binds its options to variables of this function
// and has a callback that captures them by reference; the parse fills the variables and runs the
// callback of the command named, which leaves its exit status in `status`. The variables must
// therefore be declared here, outside the blocks and helpers that register the options.
int main(int argc, char** argv) {
  CLI::App app{"qxfile: read, convert and summarise the station's image files and logs", "qxfile"};
  // Exactly one command a run. This is what lets several commands bind the same variables, such as
  // files and out, without mixing their values.
  app.require_subcommand(1);
  qxfile::Io io;
  io.progress = qxfile::errors_on_terminal();
  // Set before the parse, so it stands as the default when -j is not given.
  io.jobs = qxfile::all_cores();
  // An option of the app and not of the commands, so it goes before the command's name: qxfile -j
  // 4 info FILE.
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
  // Runs inside app.parse, once the options are filled in; the values are read then, not at this
  // line.
  info->callback([&] { status = qxfile::run_info(files, json, io); });

  CLI::App* expand = app.add_subcommand("expand", "LZW-compressed files back to raw files");
  expand->add_option("FILE", files, "compressed files")->required();
  expand->add_option("-o,--output", out,
                     "output file (one input; - for standard output) or directory (several, "
                     "or ending in /)");
  // Without the flag, force stays false and is handed on as such; the callback leaves the
  // treatment of existing outputs to the command.
  expand->add_flag("-f,--force", force, "replace outputs that exist");
  expand->callback([&] { status = qxfile::run_expand(files, out, force, io); });

  CLI::App* compress = app.add_subcommand("compress", "files into the station's LZW format");
  compress->add_option("FILE", files, "files to compress")->required();
  compress->add_option("-o,--output", out,
                       "output file (one input; - for standard output) or directory (several, "
                       "or ending in /)");
  compress->add_flag("-f,--force", force, "replace outputs that exist");
  compress->callback([&] { status = qxfile::run_compress(files, out, force, io); });

  // Shared by fits and png; the later product commands carry a ProductOptions of their own inside
  // their option structs.
  qxfile::ProductOptions product;
  bool calibrated = false;
  CLI::App* fits = app.add_subcommand("fits", "images as FITS files (raw counts, full header)");
  fits->add_option("FILE", files, "image files (raw or compressed) or directories")->required();
  fits->add_option("-o,--output", out, "directory of the FITS files (default: beside each input)");
  // Kept apart from --darks: the flag and the library both go to run_fits, whereas png has the
  // library option alone.
  fits->add_flag("--calibrated", calibrated, "counts less the nearest master dark (with --darks)");
  add_product_options(fits, product);
  fits->callback([&] { status = qxfile::run_fits(files, out, product, calibrated, io); });

  CLI::App* png = app.add_subcommand("png", "images as 8-bit PNG quick looks (automatic stretch)");
  png->add_option("FILE", files, "image files (raw or compressed) or directories")->required();
  png->add_option("-o,--output", out, "directory of the PNG files (default: beside each input)");
  add_product_options(png, product);
  png->callback([&] { status = qxfile::run_png(files, out, product, io); });

  // The log is a single string, unlike the file lists above, so templog takes one file.
  std::string log, plot;
  CLI::App* templog = app.add_subcommand("templog", "the temperature log as a table, CSV or plot");
  templog->add_option("FILE", log, "temperature log")->required();
  templog->add_flag("--csv", csv, "comma-separated values instead of the table");
  // Both choices are passed on together, so a plot and CSV can come from one run.
  templog->add_option("--plot", plot,
                      "draw the temperatures into this PNG file instead (with --csv: as well)");
  templog->callback([&] { status = qxfile::run_templog(log, csv, plot, io); });

  // Options not given keep the defaults of the struct, so those defaults are part of the command
  // line's behaviour. The same holds for the movie, darks and night structs below.
  qxfile::KeogramOptions keo;
  CLI::App* keogram = app.add_subcommand("keogram", "keogram of a night's images into a PNG");
  keogram->add_option("FILE-OR-DIR", keo.inputs, "image files or directories")->required();
  keogram->add_option("-o,--output", keo.output, "the keogram PNG")->required();
  add_product_options(keogram, keo.product);
  // Zero and negative intervals are refused at the parse, so run_keogram does not get them from
  // the command line.
  keogram
      ->add_option("--interval", keo.interval, "seconds a column (default: the sampling cadence)")
      ->check(CLI::PositiveNumber);
  keogram->add_flag("--ewogram", keo.ewogram, "the east-west line too, below the keogram");
  // Two spellings of one flag.
  keogram->add_flag("--colour,--color", keo.colour,
                    "red, green and blue from the 630.0, 557.7 and 427.8 nm filters");
  keogram->add_option("--rgb", keo.rgb, "filter names of red, green and blue: RED,GREEN,BLUE");
  keogram->callback([&] { status = qxfile::run_keogram(keo, io); });

  qxfile::MovieOptions movie;
  CLI::App* mp4 = app.add_subcommand("movie", "the night's images as an H.264 MP4 movie");
  mp4->add_option("FILE-OR-DIR", movie.inputs, "image files or directories")->required();
  mp4->add_option("-o,--output", movie.output, "the MP4 file")->required();
  add_product_options(mp4, movie.product);
  // Fractions are allowed: 0.1 is one frame in ten seconds.
  mp4->add_option("--fps", movie.frame_rate, "frames a second (default 10)")
      ->check(CLI::Range(0.1, 120.0));
  mp4->add_option("--size", movie.size, "frame size WIDTHxHEIGHT (default: the images' size)");
  mp4->callback([&] { status = qxfile::run_movie(movie, io); });

  qxfile::DarksOptions darks;
  // The output option fills darks.library, the kind of directory the other product commands read
  // with --darks.
  CLI::App* masters =
      tree_command(app, "darks", "master darks and biases from the DARK and BIAS images",
                   darks.inputs, darks.library, "the library directory of the masters");
  // Leaves out --darks, so darks.product.darks keeps its default.
  add_product_options(masters, darks.product, false);
  // A band of zero width or less is refused.
  masters->add_option("--band", darks.band, "degrees of CCD temperature in one master (default 2)")
      ->check(CLI::PositiveNumber);
  masters->callback([&] { status = qxfile::run_darks(darks, io); });

  qxfile::NightOptions night;
  // Night combines the keogram and movie settings in one struct, so a change to the limits of
  // --interval or --fps above has to be repeated here.
  CLI::App* products =
      tree_command(app, "night", "every product of a night, with a summary and an index page",
                   night.inputs, night.output, "the directory of the night's products");
  add_product_options(products, night.product);
  products
      ->add_option("--interval", night.interval, "seconds a keogram column (default: the cadence)")
      ->check(CLI::PositiveNumber);
  products->add_option("--rgb", night.rgb, "filter names of red, green and blue: RED,GREEN,BLUE");
  products->add_option("--fps", night.frame_rate, "movie frames a second (default 10)")
      ->check(CLI::Range(0.1, 120.0));
  products->add_option("--size", night.size, "movie frame size WIDTHxHEIGHT");
  products->callback([&] { status = qxfile::run_night(night, io); });

  // The commands run within this try too, but only parse errors are caught; other exceptions pass
  // through.
  try {
    app.parse(argc, argv);
  } catch (const CLI::ParseError& e) {
    // app.exit prints the help or the error message. Help gives 0; CLI11's various nonzero codes
    // all become 2, the status gather_images also uses for options that make no sense.
    return app.exit(e) == 0 ? 0 : 2;  // help asked for, or a usage error
  }
  return status;
}
