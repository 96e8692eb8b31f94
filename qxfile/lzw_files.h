// The station's LZW format for whole files, both ways, with the station's names: a
// compressed image goes back to its raw name (first letter moved back by 13) and a raw
// one to its compressed name; other files take or lose a ".lzw" suffix.
#pragma once

#include <optional>
#include <string>

#include "qxfile/batch.h"

namespace qxfile {

enum class LzwDirection { kExpand, kCompress };

// The output for `input`. `out` (may be empty) names the output file when there is one
// input, or the directory of the outputs when there are several or it is a directory;
// without it the output goes beside the input. None, with `error` set, when no name
// follows or the output would be the input itself.
std::optional<std::string> lzw_output_path(const std::string& input, const std::string& out,
                                           bool several, LzwDirection direction,
                                           std::string* error);

// Codes `input` into `output` (which is replaced whole or not at all); the output line
// reports the sizes.
StepResult lzw_file(const std::string& input, const std::string& output, LzwDirection direction);

}  // namespace qxfile
