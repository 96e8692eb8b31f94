// Expansion of one large stream on several cores. The station's coder starts a fresh
// dictionary every kDictionaryBits bits, so worker threads expand those dictionaries apart,
// each into a buffer of its own, while the calling thread writes them out in order. A
// dictionary that is not where the coder puts one (the last, or any of a damaged or foreign
// stream), or that expands to more than a buffer holds, is expanded on the calling thread
// by the streaming decoder: output and messages are those of one decoder over the stream.
#pragma once

#include <cstdint>
#include <string>

#include "qxfile/stream_files.h"

namespace qxfile {

// Expands the regular file `in` into `out` on up to `jobs` worker threads (at most four).
// The bytes read (as the streaming expansion reads them, chunk by chunk up to the end code)
// and written, or `error` set ("damaged LZW data: ...", or the file's read or write error).
bool expand_in_parallel(const InputFile& in, OutputFile& out, unsigned jobs, uint64_t* in_bytes,
                        uint64_t* out_bytes, std::string* error);

}  // namespace qxfile
