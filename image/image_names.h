// Where an image file goes and what it is called: each exposure type's directory in the
// image tree, name letter and daily sequence counter, the exposure seconds of the name,
// and the fixed-width 8.3 name "LddcfSSS.nnn" (letter, day, camera, filter, seconds,
// sequence number) with the letter of its compressed copy. The data tool reads names by
// these same definitions.
#pragma once

#include <cstdint>
#include <string>

#include "station/data_file.h"

namespace image {

constexpr int kExposureTypeCount = 6;  // exposure types 1 to 6 have a kind
constexpr int kFilterCount = 5;        // filter wheel positions with their own counters
constexpr int kLastSequence = 999;     // the last number the three-digit extension holds
constexpr int kLastSeconds = 999;      // longer exposures are named 999

struct ExposureKind {
  const char* directory;    // top directory below the image prefix ("AURORAL")
  char letter;              // first letter of the file name
  const char* description;  // in messages ("auroral")
  bool by_filter;           // counters per camera and filter, else per camera only
  int16_t* (*counters)(station::DataRecord& record);  // the kind's counter table
};

// The kind of exposure type 1 to 6, or nullptr for any other value.
const ExposureKind* exposure_kind(int exp_type);
// The kind whose name letter is `letter`, in either case, or nullptr.
const ExposureKind* exposure_kind_of_letter(char letter);

// The compressed copy of an image file is named as the image file with the first letter
// moved on by this: A1513030.007 becomes N1513030.007.
constexpr int kCompressedLetterShift = 13;

// The day's counter of `kind` for `camera` and, when the kind counts by filter, `filter`
// (0 to kFilterCount - 1).
int16_t& sequence_counter(station::DataRecord& record, const ExposureKind& kind, int camera,
                          int filter);

// Whole seconds of `exposure` in units of `exp_scale` milliseconds, at most kLastSeconds.
int exposure_seconds(uint16_t exp_scale, int32_t exposure);

// "AURORAL\CAM0\FILT2\" and the like (bias and dark: no filter level).
std::string image_directory(const ExposureKind& kind, int camera, int filter);

// The 12-character name; `day` 0-99, `camera` and `filter` 0-9, `seconds` and `sequence`
// 0-999.
std::string image_file_name(const ExposureKind& kind, int day, int camera, int filter, int seconds,
                            int sequence);

}  // namespace image
