// Pixel FIFO.
#include "sim/pixel_fifo.h"

#include <algorithm>

namespace sim {

// The old words and last_ stay, so a pop on the emptied FIFO repeats the last word read before the
// reset.
void PixelFifo::reset() {
  head_ = 0;
  count_ = 0;
  filled_ = false;
}

void PixelFifo::push(uint16_t word) {
  if (count_ == kCapacity) return;
  words_[(head_ + count_) % kCapacity] = word;
  // Pops leave filled_ set; reset clears it.
  if (++count_ == kCapacity) filled_ = true;
}

uint16_t PixelFifo::pop() {
  if (count_ == 0) return last_;
  last_ = words_[head_];
  head_ = (head_ + 1) % kCapacity;
  --count_;
  return last_;
}

void PixelFifo::push_block(const uint16_t* words, size_t count) {
  const size_t kept = std::min(count, kCapacity - count_);  // the rest is lost
  const size_t tail = (head_ + count_) % kCapacity;
  // The free room may wrap: in a ring of 8 with tail 7, three words go as one into slot 7 and two
  // into slots 0 and 1.
  const size_t before_wrap = std::min(kept, kCapacity - tail);
  std::copy_n(words, before_wrap, &words_[tail]);
  std::copy_n(words + before_wrap, kept - before_wrap, &words_[0]);
  count_ += kept;
  if (count_ == kCapacity) filled_ = true;
}

void PixelFifo::pop_block(uint16_t* out, size_t count) {
  const size_t taken = std::min(count, count_);
  const size_t before_wrap = std::min(taken, kCapacity - head_);
  std::copy_n(&words_[head_], before_wrap, out);
  std::copy_n(&words_[0], taken - before_wrap, out + before_wrap);
  // Set before the fill below, so a short read is padded with its own final word, as repeated pops
  // would give.
  if (taken > 0) last_ = out[taken - 1];
  head_ = (head_ + taken) % kCapacity;
  count_ -= taken;
  std::fill_n(out + taken, count - taken, last_);  // read from an empty FIFO
}

}  // namespace sim
