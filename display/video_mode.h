// The display mode as the rest of the station sees it: the current VBE mode and a
// mode set through the video BIOS (the station returns to text mode 3 with it).
#pragma once

#include <cstdint>

namespace display {

constexpr uint16_t kTextMode = 3;
constexpr uint16_t kGraphicsMode = 0x101;

// The current mode (VBE function 3); text mode 3 when the adapter has no VBE.
uint16_t get_video_mode();
// Sets `mode` through VBE function 2.
void set_video_mode(uint16_t mode);
// Sets text mode unless the display is in it already (before a message that must be seen).
void return_to_text_mode();

}  // namespace display
