// The station's LZW format for whole files, both ways, with the station's names: a
// compressed image goes back to its raw name (first letter moved back by 13) and a raw
// one to its compressed name; other files take or lose a ".lzw" suffix. Files stream
// through fixed buffers, so any size goes and memory stays the same.
#pragma once

#include <optional>
#include <string>

#include "qxfile/batch.h"

namespace qxfile {

enum class LzwDirection { kExpand, kCompress };

// The output for `input`. `out` (may be empty) names the output file when there is one
// input, or the directory of the outputs when there are several, it ends with "/" or it
// is a directory; without it the output goes beside the input. "-" is standard output.
// None, with `error` set, when no name follows or the output would be the input itself.
std::optional<std::string> lzw_output_path(const std::string& input, const std::string& out,
                                           bool several, LzwDirection direction,
                                           std::string* error);
// True when `out` names the directory of the outputs.
bool names_output_directory(const std::string& out, bool several);

// Codes `input` into `output`, which appears whole or not at all; an existing output is
// replaced only with `replace` (else refused, already_exists_message). The output line
// reports the sizes. A large stream expands on up to `jobs` threads, with the same output.
StepResult lzw_file(const std::string& input, const std::string& output, LzwDirection direction,
                    bool replace, unsigned jobs = 1);

}  // namespace qxfile
