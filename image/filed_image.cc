// The latest filed image of each camera.
#include "image/filed_image.h"

#include <utility>

namespace image {

namespace {
std::optional<FiledImage> g_last[2];
ImageFiledHook g_hook = nullptr;
}  // namespace

// The mask keeps the index inside the two slots: camera 2 would read slot 0.
const std::optional<FiledImage>& last_filed_image(int camera) { return g_last[camera & 1]; }

void note_image_filed(int camera, FiledImage image) {
  // Stored before the hook runs, so a hook that calls last_filed_image gets this file, not the one
  // before.
  g_last[camera & 1] = std::move(image);
  if (g_hook) g_hook();
}

void shift_filed_times(platform::MicroTime by) {
  for (auto& last : g_last)
    if (last) last->filed_at += by;
}

void set_image_filed_hook(ImageFiledHook hook) { g_hook = hook; }

void reset_filed_images() {
  for (auto& last : g_last) last.reset();
}

}  // namespace image
