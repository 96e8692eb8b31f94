// The interpreter's two global state words: `run_state`, which every executing loop
// tests before each step (0 running, 1 break, 2 quit), and `console_on`, which tells
// whether the text console (1) or the graphics display (0) is shown.
#pragma once

#include <atomic>
#include <cstdint>

namespace interp {

constexpr int16_t kRunning = 0;
constexpr int16_t kBreak = 1;
constexpr int16_t kQuit = 2;

// Written by the console-interrupt (SIGINT) handler as well as by the main flow.
extern std::atomic<int16_t> run_state;
static_assert(std::atomic<int16_t>::is_always_lock_free);

extern int16_t console_on;

}  // namespace interp
