// The qxfile commands, apart from their command line: each runs over its files, writes
// its outputs, reports every file that fails and returns the exit status (0 when all
// went well, 1 when anything failed, 2 for options that do not go together).
#pragma once

#include <cstdio>
#include <optional>
#include <string>
#include <vector>

namespace qxfile {

struct Io {
  FILE* out = stdout;
  FILE* err = stderr;
  bool progress = false;  // progress lines on `err`
  unsigned jobs = 1;      // files worked on at once
};

// One JSON object for one file named, else one array of them.
int run_info(const std::vector<std::string>& files, bool json, const Io& io);
// `out` as lzw_output_path takes it (a directory named is created when missing); an
// existing output is replaced only with `force`.
int run_expand(const std::vector<std::string>& files, const std::string& out, bool force,
               const Io& io);
int run_compress(const std::vector<std::string>& files, const std::string& out, bool force,
                 const Io& io);
// Outputs beside each input, or in `out_dir` when it is given (created when missing).
int run_fits(const std::vector<std::string>& files, const std::string& out_dir, const Io& io);
int run_png(const std::vector<std::string>& files, const std::string& out_dir, const Io& io);
// The table (CSV with `csv`) on the output, unless only a plot is asked for.
int run_templog(const std::string& file, bool csv, const std::string& plot, const Io& io);

struct KeogramOptions {
  std::vector<std::string> inputs;          // files and directories (searched below)
  std::string output;                       // the PNG
  std::optional<int> camera, filter, type;  // which images, when the inputs hold several kinds
};
int run_keogram(const KeogramOptions& options, const Io& io);

}  // namespace qxfile
