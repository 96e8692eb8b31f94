// Pixel FIFO.
#include "sim/pixel_fifo.h"

namespace sim {

// Ring buffer: push writes count_ places past head_, pop reads at head_, and reset leaves last_
// and the stored words as they are.
void PixelFifo::reset() {
  head_ = 0;
  count_ = 0;
  filled_ = false;
}

void PixelFifo::push(uint16_t word) {
  if (count_ == kCapacity) return;
  words_[(head_ + count_) % kCapacity] = word;
  if (++count_ == kCapacity) filled_ = true;
}

uint16_t PixelFifo::pop() {
  if (count_ == 0) return last_;
  last_ = words_[head_];
  head_ = (head_ + 1) % kCapacity;
  --count_;
  return last_;
}

}  // namespace sim
