// The live window through SDL2, when the build has it.
#include "sim/live_window.h"

#include <cstdlib>

#if QX_HAVE_SDL2
#include <SDL.h>

#include <csignal>
#include <vector>
#endif

namespace sim {

#if QX_HAVE_SDL2

namespace {

struct KeyMapping {
  SDL_Keycode key;
  int first, second;  // the PC key codes; second -1 for a single code
};

// Keys that are looked up on key-down. Printable characters are absent because they arrive as text
// input, and listing them here would enter them twice.
constexpr KeyMapping kKeys[] = {
    {SDLK_LEFT, 0, 0x4B},      {SDLK_RIGHT, 0, 0x4D},   {SDLK_UP, 0, 0x48},
    {SDLK_DOWN, 0, 0x50},      {SDLK_HOME, 0, 0x47},    {SDLK_END, 0, 0x4F},
    {SDLK_DELETE, 0, 0x53},    {SDLK_ESCAPE, 27, -1},   {SDLK_RETURN, '\r', -1},
    {SDLK_KP_ENTER, '\r', -1}, {SDLK_BACKSPACE, 8, -1}, {SDLK_TAB, '\t', -1},
};

constexpr int kCtrlC = 3;

// A window kept hidden until the first picture. The texture holds the last picture, so redraws
// need no new one, and keys gather in keys_ until take_keys() fetches them.
class SdlWindow : public LiveWindow {
 public:
  // On failure it returns with whatever was created so far; the destructor releases that.
  bool open() {
    window_ =
        SDL_CreateWindow("QX graphics screen", SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED,
                         kPictureWidth, kPictureHeight, SDL_WINDOW_HIDDEN | SDL_WINDOW_RESIZABLE);
    if (!window_) return false;
    renderer_ = SDL_CreateRenderer(window_, -1, 0);
    if (!renderer_) return false;
    // Drawing uses picture coordinates, and SDL scales them to the window when it is resized,
    // keeping the aspect ratio.
    SDL_RenderSetLogicalSize(renderer_, kPictureWidth, kPictureHeight);
    texture_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING,
                                 kPictureWidth, kPictureHeight);
    if (!texture_) return false;
    SDL_StartTextInput();
    return true;
  }

  // The pointers may be null after a failed open(). SDL_Quit pairs with the SDL_Init in
  // open_live_window().
  ~SdlWindow() override {
    if (texture_) SDL_DestroyTexture(texture_);
    if (renderer_) SDL_DestroyRenderer(renderer_);
    if (window_) SDL_DestroyWindow(window_);
    SDL_Quit();
  }

  void show(const ScreenPicture& picture) override {
    std::vector<uint32_t> argb(picture.pixels.size());
    for (size_t i = 0; i < argb.size(); ++i) {
      // A palette entry is three bytes, red first: pixel value 5 uses bytes 15 to 17.
      const uint8_t* c = &picture.palette[size_t{picture.pixels[i]} * 3];
      argb[i] = 0xFF000000u | (uint32_t{c[0]} << 16) | (uint32_t{c[1]} << 8) | c[2];
    }
    // The whole texture is replaced, so the picture must hold kPictureWidth * kPictureHeight
    // pixels; the pitch is 4 bytes per pixel.
    SDL_UpdateTexture(texture_, nullptr, argb.data(), kPictureWidth * 4);
    // The window is raised only when it was hidden, so a stream of pictures does not keep taking
    // the focus.
    if (!visible_) {
      SDL_ShowWindow(window_);
      SDL_RaiseWindow(window_);
      visible_ = true;
    }
    redraw();
  }

  void hide() override {
    SDL_HideWindow(window_);
    visible_ = false;
  }

  void pump() override {
    SDL_Event e;
    while (SDL_PollEvent(&e)) {
      switch (e.type) {
        case SDL_WINDOWEVENT:
          if (e.window.event == SDL_WINDOWEVENT_CLOSE) hide();  // the station runs on
          if (e.window.event == SDL_WINDOWEVENT_EXPOSED) redraw();
          break;
        case SDL_TEXTINPUT:
          // The text is UTF-8; the bytes of characters outside ASCII fail this range test and are
          // dropped.
          for (const char* p = e.text.text; *p; ++p)
            if (*p >= 32 && *p < 127) keys_.push_back(*p);
          break;
        case SDL_KEYDOWN:
          key_down(e.key.keysym);
          break;
        default:
          break;
      }
    }
  }

  void take_keys(std::deque<int>& keys) override {
    pump();
    keys.insert(keys.end(), keys_.begin(), keys_.end());
    keys_.clear();
  }

 private:
  void redraw() {
    SDL_RenderClear(renderer_);
    SDL_RenderCopy(renderer_, texture_, nullptr, nullptr);
    SDL_RenderPresent(renderer_);
  }

  void key_down(const SDL_Keysym& k) {
    // SDL's letter codes are consecutive, so Ctrl-A gives 1 and Ctrl-Z 26. Ctrl with another key
    // goes on to the table, where Ctrl+Left counts as Left.
    if ((k.mod & KMOD_CTRL) && k.sym >= SDLK_a && k.sym <= SDLK_z) {
      int code = k.sym - SDLK_a + 1;
      if (code == kCtrlC) {
        std::raise(SIGINT);  // as the terminal does
      } else {
        keys_.push_back(code);
      }
      return;
    }
    for (const KeyMapping& m : kKeys) {
      if (m.key != k.sym) continue;
      // Left queues 0 and then 0x4B; the pair must stay together in this order.
      keys_.push_back(m.first);
      if (m.second >= 0) keys_.push_back(m.second);
      return;
    }
  }

  SDL_Window* window_ = nullptr;
  SDL_Renderer* renderer_ = nullptr;
  SDL_Texture* texture_ = nullptr;
  bool visible_ = false;
  std::deque<int> keys_;
};

bool host_has_display() {
  for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY"}) {
    const char* v = std::getenv(name);
    // A variable that is set but empty counts as no display.
    if (v && *v) return true;
  }
  return false;
}

}  // namespace

std::unique_ptr<LiveWindow> open_live_window() {
  if (!host_has_display()) return nullptr;
  // SDL reads this hint when it starts, so it has to be set before SDL_Init.
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");  // Ctrl-C stays the station's
  if (SDL_Init(SDL_INIT_VIDEO) != 0) return nullptr;
  auto window = std::make_unique<SdlWindow>();
  // Returning here destroys the window object, which also shuts SDL down again.
  if (!window->open()) return nullptr;
  return window;
}

#else

std::unique_ptr<LiveWindow> open_live_window() { return nullptr; }

#endif

}  // namespace sim
