// Where a qxfile command writes and how it works: its output and message streams,
// whether progress shows, and how many files it works on at once.
#pragma once

#include <cstdio>

namespace qxfile {

struct Io {
  FILE* out = stdout;
  FILE* err = stderr;
  bool progress = false;  // progress lines on `err`
  unsigned jobs = 1;      // files worked on at once
};

}  // namespace qxfile
