// One picture of the graphics screen as the monitor shows it (640 x 480 palette indices
// and the 256 colours they stand for, in 8-bit RGB), and its PNG file.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "sim/vbe_bios.h"
#include "sim/vga_dac.h"
#include "sim/vga_sequencer.h"

namespace sim {

constexpr int kPictureWidth = 640;
constexpr int kPictureHeight = 480;

struct ScreenPicture {
  std::vector<uint8_t> pixels;       // row after row, one palette index a pixel
  std::array<uint8_t, 768> palette;  // red, green, blue of each index, 0 to 255
  bool operator==(const ScreenPicture&) const = default;
};

// What the adapter shows now: the first 640 x 480 bytes of video memory (the display
// starts at offset 0) through the DAC, or black while the sequencer blanks the screen.
ScreenPicture capture_picture(const VbeBios& bios, const VgaDac& dac,
                              const VgaSequencer& sequencer);
// Whether the adapter shows `picture` now: capture_picture() would equal it.
bool still_shown(const ScreenPicture& picture, const VbeBios& bios, const VgaDac& dac,
                 const VgaSequencer& sequencer);

// Writes `picture` as a palette PNG at host `path`, through a temporary file beside it
// that is then renamed, so a reader never sees a partly written picture. On failure
// returns false with `error` saying why.
bool write_picture_png(const ScreenPicture& picture, const std::string& path, std::string& error);

// write_picture_png() for a writer that shows the same few pictures again and again (every
// start of the station draws the same first screen, a view returns to the same text
// screen): it keeps the last pictures it wrote with their PNG bytes, and writes those bytes
// again for an equal picture instead of encoding it anew. The file is byte for byte what
// encoding would give, written the same way; a failed write keeps what was kept before.
class PicturePngWriter {
 public:
  bool write(ScreenPicture picture, const std::string& path, std::string& error);
  // The picture of the last successful write, if any.
  const ScreenPicture* last_written() const { return kept_.empty() ? nullptr : &kept_[0].picture; }

 private:
  static constexpr size_t kKeptPictures = 4;
  struct Kept {
    ScreenPicture picture;
    std::vector<uint8_t> bytes;
  };
  std::vector<Kept> kept_;  // the latest written first
};

}  // namespace sim
