// CCD table contents.
#include "camera/ccd_table.h"

#include <cstring>
#include <iterator>

namespace camera {

// name, cols, rows, pre-scan, overscan, DSP parameters a, b, c
const CcdGeometry ccd_table[kCcdTableRows] = {
    // clang-format off
    {516, 516, 20, 0, 219, 8, 10, "PM 512"},
    {296, 1152, 22, 22, 4, 6, 0, "EEV CCD05-10"},
    {384, 576, 7, 14, 9, 6, 1, "TH 7863"},
    {384, 576, 7, 14, 9, 6, 1, "TH 7883"},
    {512, 512, 20, 20, 54, 8, 2, "TH 7895B"},
    {1024, 1024, 17, 17, 219, 8, 1, "TH 7896A"},
    {1280, 1027, 4, 20, 219, 6, 0, "KAF 1300L"},
    {1317, 1035, 26, 5, 42, 6, 0, "KAF 1400"},
    {2033, 2048, 25, 2, 219, 6, 0, "KAF 4200"},
    {512, 512, 50, 0, 219, 6, 0, "TK 512"},
    {1024, 1024, 50, 50, 94, 6, 1, "TK 1K"},
    {1000, 1024, 48, 0, 54, 2, 0, "TI 1K"},
    // clang-format on
};
static_assert(std::size(ccd_table) == kCcdTableRows);

}  // namespace camera
