// Byte queues: filling, refusing, wrapping and emptying.
#include "afb/queue.h"

#include <gtest/gtest.h>

namespace afb {
namespace {

// Runs when the pointer leaves scope, so a test that an ASSERT ends early still frees its queue.
struct QueueDeleter {
  void operator()(Queue* q) const { queue_destroy(q); }
};
using QueuePtr = std::unique_ptr<Queue, QueueDeleter>;

TEST(QueueTest, HoldsItsCapacityAndReturnsBytesInOrderAcrossTheWrap) {
  QueuePtr q(queue_create(512, 1));
  ASSERT_NE(q, nullptr);
  for (int i = 0; i < 512; ++i) {
    uint8_t b = static_cast<uint8_t>(i);
    ASSERT_EQ(queue_put(q.get(), &b), 1) << i;
  }
  uint8_t extra = 0xEE;
  // The refused put must leave count and tail alone, or the order checked below would break.
  EXPECT_EQ(queue_put(q.get(), &extra), 0);
  EXPECT_EQ(q->count, 512);
  EXPECT_EQ(q->tail, 511);

  // Take 10, put 10 more: they land in slots 0..9 and come out after the first 512.
  uint8_t out = 0;
  // This frees slots 0 to 9 while tail stays at 511, so the next put has to wrap.
  for (int i = 0; i < 10; ++i) ASSERT_NE(queue_get(q.get(), &out), nullptr);
  for (int i = 0; i < 10; ++i) {
    uint8_t b = static_cast<uint8_t>(0xA0 + i);
    ASSERT_EQ(queue_put(q.get(), &b), 1);
  }
  EXPECT_EQ(q->tail, 9);
  for (int i = 10; i < 512; ++i) {
    ASSERT_NE(queue_get(q.get(), &out), nullptr);
    // The cast repeats the narrowing done when filling: element 300 went in as 44 and must come
    // out as 44.
    ASSERT_EQ(out, static_cast<uint8_t>(i));
  }
  for (int i = 0; i < 10; ++i) {
    ASSERT_NE(queue_get(q.get(), &out), nullptr);
    EXPECT_EQ(out, 0xA0 + i);
  }
  EXPECT_EQ(queue_get(q.get(), &out), nullptr);
}

TEST(QueueTest, TheLastGetEmptiesItAndTheNextPutLandsInSlotZero) {
  QueuePtr q(queue_create(4, 2));
  ASSERT_NE(q, nullptr);
  EXPECT_EQ(q->head, -1);
  EXPECT_EQ(q->tail, -1);
  const uint16_t a = 0x1234, b = 0x5678, c = 0x9ABC;
  // The elements are two bytes wide: a takes bytes 0 and 1, b takes bytes 2 and 3.
  queue_put(q.get(), &a);
  queue_put(q.get(), &b);
  uint16_t out = 0;
  queue_get(q.get(), &out);
  const void* slot = queue_get(q.get(), &out);
  EXPECT_EQ(out, 0x5678);
  EXPECT_EQ(slot, q->data + 2);  // the slot just read, still readable
  EXPECT_EQ(q->count, 0);
  EXPECT_EQ(q->head, -1);
  EXPECT_EQ(q->tail, -1);
  queue_put(q.get(), &c);
  EXPECT_EQ(q->head, 0);
  EXPECT_EQ(q->tail, 0);
  // On a little-endian machine the low byte of 0x9ABC comes first, which shows that c overwrote a
  // in slot 0.
  EXPECT_EQ(q->data[0], 0xBC);
}

}  // namespace
}  // namespace afb
