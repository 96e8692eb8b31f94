// The view command: both cameras' latest images reduced to 64 grey levels, their
// histograms back to back, labels, the exposure date and time, a frame with a time grid,
// and one panel per camera plotting five housekeeping temperatures over the samples.
#include "display/view_command.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstdio>
#include <cstring>
#include <span>

#include "camera/cameras.h"
#include "display/bottom_line.h"
#include "display/draw.h"
#include "display/text.h"
#include "display/video_mode.h"
#include "image/ems.h"
#include "interp/interp_state.h"
#include "interp/report.h"
#include "platform/console.h"
#include "platform/program_exit.h"
#include "station/sample_history.h"
#include "station/station_settings.h"
#include "station/view_mask.h"

namespace display {

namespace {

constexpr size_t kDisplayBufferBytes = 65536;
constexpr int kHistogramBins = 256;
constexpr uint8_t kFrameColour = 163;
constexpr size_t kPixelValues = 0x4000;  // a pixel's 14 bits

struct CameraView {
  uint8_t buffer[kDisplayBufferBytes];
  uint32_t histogram[kHistogramBins];
  int16_t grey_shift;
};
CameraView g_views[camera::kCameraCount];

// Where each camera's pieces go: camera 1 on the left, camera 0 on the right.
struct Layout {
  int16_t image_x, image_x_128;  // image origin: any width but 128, and width 128 at (x, 63)
  int16_t label_x;               // "CAMn"
  int16_t filter_x;
  int16_t exposure_x;  // exposure time and type name
  int16_t shift_x;
  int16_t panel_x;             // panel labels and values
  int16_t plot_x0;             // newest temperature sample
  int16_t grid_x0, grid_left;  // time grid from grid_x0 leftwards while x > grid_left
};
constexpr Layout kLayout[camera::kCameraCount] = {
    {384, 448, 384, 599, 385, 591, 321, 638, 638, 362},
    {0, 63, 1, 215, 1, 207, 1, 318, 319, 42},
};

constexpr const char* kTypeNames[] = {"", "Aurora", "Airglow", "Bias", "Calib", "Dark", "Flat"};

struct PanelRow {
  const char* label;
  int16_t label_y, value_y;
  uint8_t colour;
};
constexpr PanelRow kFw{"FW", 257, 271, 112}, kInt{"INT", 297, 311, 64}, kDome{"DOME", 337, 351, 78},
    kExt{"EXT", 377, 391, 70}, kCcd{"CCD", 417, 431, 120};
// draw_panel pairs these rows by index with its values array, so both must keep the same order.
constexpr PanelRow kPanelRows[] = {kFw, kInt, kDome, kExt, kCcd};

// Plot rows outside the panels (a sensor reading far off scale) are not drawn.
constexpr int16_t kPanelTop = 256, kPanelBottom = 467;

// Text mode comes first so that the message can be read. It does not return, so reduce goes on
// only with a binning of 1, 2 or 4.
[[noreturn]] void binning_fatal() {
  set_video_mode(kTextMode);
  platform::con_printf("ERROR: binning must be 1X1, 2X2, for image.\n");
  platform::exit_program(255);
}

// Stores the grey levels of `count` pixels, every `step`th from `pixels` on, shifted
// right by `shift` and at most 63.
void store_grey_levels(const uint16_t* pixels, uint32_t count, uint32_t step, int shift,
                       uint8_t* out) {
  for (uint32_t k = 0; k < count; ++k)
    out[k] = static_cast<uint8_t>(std::min(63, (pixels[k * step] & 0x3FFF) >> shift));
}

// Counts the field's pixels among `bytes` * 8 pixels from `pixels` on, by their mask bytes:
// the histogram bins of their values and which values were seen. A byte of eight set bits
// (most of the field) is taken without looking at its bits.
void count_field(const uint16_t* pixels, const uint8_t* mask, uint32_t bytes, CameraView& view,
                 std::span<bool, kPixelValues> seen) {
  for (uint32_t byte = 0; byte < bytes; ++byte, pixels += 8) {
    unsigned bits = mask[byte];
    if (bits == 0xFF) {
      for (int k = 0; k < 8; ++k) {
        const uint16_t u = pixels[k] & 0x3FFF;
        ++view.histogram[u / 64];
        seen[u] = true;
      }
      continue;
    }
    for (; bits != 0; bits &= bits - 1) {
      const uint16_t u = pixels[std::countr_zero(bits)] & 0x3FFF;
      ++view.histogram[u / 64];
      seen[u] = true;
    }
  }
}

// Reduces the current camera's image into view c: statistics over the field of view,
// the grey shift, and the display buffer of at most 256 x 256 grey levels.
void reduce(int c) {
  const camera::CAM_EXP& exp = *camera::current.exp;
  camera::MISC& misc = *camera::current.misc;
  CameraView& view = g_views[c];
  int b = exp.sbin;
  if (exp.pbin != b || (b != 1 && b != 2 && b != 4)) binning_fatal();
  int width = exp.cols / exp.sbin;
  int height = exp.rows / exp.pbin;
  const auto* window = reinterpret_cast<const uint16_t*>(image::ems_window(0));
  // The pixels of the field are those whose mask bit is set; the lowest and highest values
  // among them come from which values were seen.
  const std::span<const uint8_t> mask = station::view_mask(width);
  const uint32_t masked = static_cast<uint32_t>(mask.size()) * 8;
  std::array<bool, kPixelValues> seen{};
  int pages = 32 / (b * b);
  for (int p = 0; p < pages; ++p) {
    image::ems_map(0, misc.ems_handle, static_cast<uint16_t>(p));
    const uint32_t first = static_cast<uint32_t>(p) * image::kEmsPageWords;
    if (first >= masked) continue;
    count_field(window, mask.data() + first / 8, std::min(image::kEmsPageWords, masked - first) / 8,
                view, seen);
  }
  const auto lowest = std::find(seen.begin(), seen.end(), true);
  const auto highest = std::find(seen.rbegin(), seen.rend(), true);
  misc.pixel_min = lowest == seen.end() ? 32767 : static_cast<int16_t>(lowest - seen.begin());
  misc.pixel_max = highest == seen.rend() ? 0 : static_cast<int16_t>(seen.rend() - highest - 1);

  int t = misc.pixel_max & 0x3FFF;
  int16_t shift = 0;
  while (t > 64) {
    t /= 2;
    ++shift;
  }
  view.grey_shift = shift;

  // Every second pixel of every second row of a 1 x 1 image; the pixels of a row are taken
  // a page's stretch at a time, up to the 32 pages of an image and the buffer's size.
  const uint32_t step = b == 1 ? 2 : 1;
  const uint32_t image_words = 32 * image::kEmsPageWords;
  const auto columns = static_cast<uint32_t>(std::max(width, 0));
  uint32_t out = 0;
  int mapped = -1;
  for (int r = 0; r < height && out < kDisplayBufferBytes; r += static_cast<int>(step)) {
    const uint32_t row = static_cast<uint32_t>(r) * columns;
    for (uint32_t x = 0; x < columns && out < kDisplayBufferBytes;) {
      const uint32_t index = row + x;
      if (index >= image_words) break;
      const uint32_t page = index / image::kEmsPageWords;
      if (static_cast<int>(page) != mapped) {
        image::ems_map(0, misc.ems_handle, static_cast<uint16_t>(page));
        mapped = static_cast<int>(page);
      }
      const uint32_t stretch_end = std::min(columns, (page + 1) * image::kEmsPageWords - row);
      const uint32_t count = std::min((stretch_end - x + step - 1) / step,
                                      static_cast<uint32_t>(kDisplayBufferBytes) - out);
      store_grey_levels(window + index % image::kEmsPageWords, count, step, shift,
                        view.buffer + out);
      out += count;
      x += count * step;
    }
  }
}

void draw_image(int c) {
  const camera::CAM_EXP& exp = *camera::current.exp;
  // The cap at 256 matches the row length reduce stored for a 512-wide unbinned image.
  int16_t w = static_cast<int16_t>(std::min(exp.cols / exp.sbin, 256));
  int16_t h = static_cast<int16_t>(std::min(exp.rows / exp.pbin, 256));
  const Layout& at = kLayout[c];
  if (w == 128) {
    blit_rows(at.image_x_128, 63, w, h, g_views[c].buffer);
  } else {
    blit_rows(at.image_x, 0, w, h, g_views[c].buffer);
  }
}

void draw_histogram(int c) {
  const uint32_t* counts = g_views[c].histogram;
  uint32_t most = *std::max_element(counts, counts + kHistogramBins);
  if (most == 0) return;
  for (int bin = 0; bin < kHistogramBins; ++bin) {
    // Bin 0 lies at row 255 and brighter bins above it: 1000 falls in bin 15, at row 240.
    int16_t y = static_cast<int16_t>(255 - bin);
    auto length = static_cast<int16_t>(uint64_t{counts[bin]} * 64 / most);
    if (c == 0) {
      hline(320, static_cast<int16_t>(320 + length), y, 75);
    } else {
      hline(static_cast<int16_t>(320 - length), 320, y, 67);
    }
  }
}

void draw_labels(int c) {
  const Layout& at = kLayout[c];
  const camera::CameraSlot& slot = camera::camera_slots[c];
  draw_text(at.label_x, 1, c == 0 ? "CAM0" : "CAM1", 112);
  for (const PanelRow& row : kPanelRows) draw_text(at.panel_x, row.label_y, row.label, row.colour);
  char text[32];
  std::snprintf(text, sizeof text, "%-d bits", g_views[c].grey_shift);
  draw_text(at.shift_x, 233, text, 109);
  // exp_scale is the length of the exposure unit in milliseconds; a value other than these three
  // leaves the exposure out.
  const char* unit = slot.misc.exp_scale == 1000    ? " s"
                     : slot.misc.exp_scale == 1     ? " ms"
                     : slot.misc.exp_scale == 60000 ? " min"
                                                    : nullptr;
  if (unit) {
    std::snprintf(text, sizeof text, "%ld%s", static_cast<long>(slot.exp.exposure), unit);
    draw_text(at.exposure_x, 233, text, 108);
  }
  // Types without a name (the start-up value among them) show none.
  if (slot.misc.exp_type < std::size(kTypeNames))
    draw_text(at.exposure_x, 243, kTypeNames[slot.misc.exp_type], 112);
  // One byte longer than the field, so the text ends in a null even when filter_name fills all of
  // it.
  char filter[sizeof slot.misc.filter_name + 1] = {};
  std::memcpy(filter, slot.misc.filter_name, sizeof slot.misc.filter_name);
  draw_text(at.filter_x, 1, filter, 112);
}

void draw_frame_and_grid() {
  hline(0, 256, 0, kFrameColour);
  hline(384, 639, 0, kFrameColour);
  hline(0, 639, 255, kFrameColour);
  hline(0, 639, 479, kFrameColour);
  vline(0, 0, 479, kFrameColour);
  vline(639, 0, 479, kFrameColour);
  vline(256, 0, 255, kFrameColour);
  vline(319, 256, 467, kFrameColour);
  vline(383, 0, 255, kFrameColour);
  vline(42, 256, 467, kFrameColour);
  vline(362, 256, 467, kFrameColour);
  hline(0, 639, 467, kFrameColour);
  // A grid line every 15 minutes of samples; none when the interval gives no whole step.
  int interval = station::settings.sampling_interval;
  // One pixel is one sample, so 15 minutes at a 15-second interval are 60 pixels. An interval
  // above 900 gives 0, with which the loops below would never end.
  int step = interval > 0 ? 900 / interval : 0;
  if (step <= 0) return;
  for (const Layout& at : kLayout)
    for (int x = at.grid_x0 - step; x > at.grid_left; x -= step)
      for (int16_t y = 257; y <= 452; y = static_cast<int16_t>(y + 15))
        vline(static_cast<int16_t>(x), y, static_cast<int16_t>(y + 10), kFrameColour);
}

void draw_date_time() {
  const camera::MISC& m = *camera::current.misc;
  char text[32];
  std::snprintf(text, sizeof text, "%4d/%02d/%02d", m.exp_date.year, m.exp_date.month,
                m.exp_date.day);
  draw_bottom_text(35, 10, text, 150);
  std::snprintf(text, sizeof text, "%02d:%02d:%02d", m.exp_time.hour, m.exp_time.minute,
                m.exp_time.second);
  draw_bottom_text(185, 8, text, 150);
}

void plot(int16_t x, int y, uint8_t colour) {
  // y stays an int until it has been checked, so a far off-scale value is dropped rather than
  // wrapped into the panel.
  if (y >= kPanelTop && y < kPanelBottom) put_pixel(x, static_cast<int16_t>(y), colour);
}

void draw_panel(int c) {
  if (!camera::camera_enabled(c)) return;
  const Layout& at = kLayout[c];
  const auto& ring = station::sample_history[c];
  // The newest sample lies one slot before history_index, wrapping from 0 to the last slot.
  int newest =
      station::history_index == 0 ? station::kHistorySlots - 1 : station::history_index - 1;
  const station::TemperatureSample& s = ring[newest];
  const int16_t values[] = {s.tfw, s.tei, s.td, s.tee, s.tcf};
  for (size_t k = 0; k < std::size(kPanelRows); ++k) {
    char text[16];
    std::snprintf(text, sizeof text, "%+5.1f", values[k] * 0.1);
    draw_text(at.panel_x, kPanelRows[k].value_y, text, kPanelRows[k].colour);
  }
  for (int k = 0; k < station::history_count; ++k) {
    // Adding kHistorySlots keeps the left side of % from going negative when the walk back passes
    // slot 0.
    int slot = (newest - k + station::kHistorySlots) % station::kHistorySlots;
    const station::TemperatureSample& t = ring[slot];
    auto x = static_cast<int16_t>(at.plot_x0 - k);
    // Four rows per degree: 12.0 is held as 120, and 2 * 120 / 5 = 48 puts it at row 328.
    plot(x, 376 - (2 * t.tei) / 5, kInt.colour);
    plot(x, 336 - (2 * t.tee) / 5, kExt.colour);
    plot(x, 376 - (2 * t.td) / 5, kDome.colour);
    plot(x, 376 - (2 * t.tfw) / 5, kFw.colour);
    // Ten rows per degree: -30.0 is held as -300 and lands at row 256, the panel's top.
    plot(x, -44 - t.tcf, kCcd.colour);
  }
}

}  // namespace

interp::Position cmd_view(interp::Position p) {
  if (interp::console_on == 1) return p;
  if (image::ems_page_frame().is_null()) {
    interp::report_msg(interp::kError, "Unable to locate EMS page frame. Unable to proceed.\n");
    return p;
  }
  int remembered = camera::current.number;
  // reduce only adds to the histograms, so counts from an earlier view must go first.
  for (CameraView& v : g_views) std::fill(std::begin(v.histogram), std::end(v.histogram), 0);
  camera::select_camera(0);
  reduce(0);
  camera::select_camera(1);
  reduce(1);
  clear_screen();
  draw_image(1);
  camera::select_camera(0);
  draw_image(0);
  draw_histogram(0);
  draw_histogram(1);
  draw_labels(1);
  draw_labels(0);
  draw_text(2, 467, "DATE", 150);
  draw_text(150, 467, "TIME", 150);
  draw_frame_and_grid();
  // Both calls write to the same place, so camera 1's date and time are the ones that remain.
  camera::select_camera(0);
  draw_date_time();
  camera::select_camera(1);
  draw_date_time();
  draw_panel(0);
  draw_panel(1);
  camera::select_camera(remembered);
  return p;
}

}  // namespace display
