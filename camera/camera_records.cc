// Header-buffer access to the camera records.
#include "camera/camera_records.h"

#include <cstring>

namespace camera {

namespace {
// Moves the three camera records between a header buffer and ordinary structs. Both templates copy
// bytes with memcpy instead of casting the pointer, since a record's offset need not suit its
// alignment: CAM_EXP holds a 32-bit field but starts at 262.
template <typename T>
T read_at(const uint8_t* header, size_t offset) {
  T value;
  std::memcpy(&value, header + offset, sizeof value);
  return value;
}
// Changes only the record's own bytes; the buffer must reach offset + sizeof(T), which is 290 for
// CAM_EXP.
template <typename T>
void write_at(uint8_t* header, size_t offset, const T& value) {
  std::memcpy(header + offset, &value, sizeof value);
}
}  // namespace

MISC header_misc(const uint8_t* header) { return read_at<MISC>(header, kHeaderMiscOffset); }
CAM_SYS header_sys(const uint8_t* header) { return read_at<CAM_SYS>(header, kHeaderSysOffset); }
CAM_EXP header_exp(const uint8_t* header) { return read_at<CAM_EXP>(header, kHeaderExpOffset); }
void set_header_misc(uint8_t* header, const MISC& misc) {
  write_at(header, kHeaderMiscOffset, misc);
}
void set_header_sys(uint8_t* header, const CAM_SYS& sys) {
  write_at(header, kHeaderSysOffset, sys);
}
void set_header_exp(uint8_t* header, const CAM_EXP& exp) {
  write_at(header, kHeaderExpOffset, exp);
}

}  // namespace camera
