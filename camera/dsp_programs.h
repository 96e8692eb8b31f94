// The controller's four DSP programs, one per readout speed code (40, 50, 200 and
// 500 KHz), as the 3-byte big-endian words that dsp_load_program sends to the board.
#pragma once

#include <cstddef>
#include <cstdint>

namespace camera {

struct DspProgram {
  const uint8_t* bytes;
  size_t size;  // 1506, 1491, 1458 and 1509 bytes for codes 0 to 3
};

// The program of speed code 0..3.
DspProgram dsp_program(int speed_code);

}  // namespace camera
