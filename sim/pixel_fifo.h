// The controller board's 4096-word pixel FIFO: the DSP's conversions go in, the host's
// data-port reads take them out, with the latch behind the board's "not full" flag
// (clear once the FIFO has filled, until a reset).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace sim {

class PixelFifo {
 public:
  static constexpr size_t kCapacity = 4096;

  // Empties the FIFO and clears the latch.
  void reset();
  // As built: empty, latch clear, every word 0 (the last word read too).
  void power_on_reset() { *this = PixelFifo{}; }
  // A word that arrives while the FIFO is full is lost.
  void push(uint16_t word);
  // The oldest word; an empty FIFO gives the last word read again.
  uint16_t pop();
  // `count` pushes, and `count` pops into `out`, in one go.
  void push_block(const uint16_t* words, size_t count);
  void pop_block(uint16_t* out, size_t count);

  size_t count() const { return count_; }
  bool filled() const { return filled_; }  // has been full since the last reset
  bool empty() const { return count_ == 0; }

 private:
  std::array<uint16_t, kCapacity> words_{};
  size_t head_ = 0;  // next to pop
  size_t count_ = 0;
  bool filled_ = false;
  uint16_t last_ = 0;
};

}  // namespace sim
