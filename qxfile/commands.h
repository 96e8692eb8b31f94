// The qxfile commands, apart from their command line: each runs over its files, writes
// its outputs, reports every file that fails and returns the exit status (0 when all
// went well, 1 when anything failed).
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
};

int run_info(const std::vector<std::string>& files, bool json, const Io& io);
int run_expand(const std::vector<std::string>& files, const std::string& out, const Io& io);
int run_compress(const std::vector<std::string>& files, const std::string& out, const Io& io);
// Outputs beside each input, or in `out_dir` when it is given (created when missing).
int run_fits(const std::vector<std::string>& files, const std::string& out_dir, const Io& io);
int run_png(const std::vector<std::string>& files, const std::string& out_dir, const Io& io);
int run_templog(const std::string& file, bool csv, const std::string& plot, const Io& io);

struct KeogramOptions {
  std::vector<std::string> inputs;          // files and directories (searched below)
  std::string output;                       // the PNG
  std::optional<int> camera, filter, type;  // which images, when the inputs hold several kinds
};
int run_keogram(const KeogramOptions& options, const Io& io);

}  // namespace qxfile
