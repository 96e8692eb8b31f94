// Ring buffer of the serial byte queues.
#include "afb/queue.h"

#include <cstring>
#include <new>

#include "platform/console.h"

namespace afb {

namespace {

// Slots run from 0 to capacity - 1 and then wrap. The empty marker -1 steps to slot 0, so the
// first put needs no case of its own.
int16_t next_slot(const Queue& q, int16_t slot) {
  return slot == q.capacity - 1 ? int16_t{0} : static_cast<int16_t>(slot + 1);
}

uint8_t* slot_address(Queue& q, int16_t slot) { return q.data + slot * q.elem_size; }

}  // namespace

Queue* queue_create(int16_t capacity, int16_t elem_size) {
  Queue* q = new (std::nothrow) Queue{0, -1, -1, elem_size, capacity, nullptr};
  if (!q) {
    platform::con_eprintf("No room for data in queue setup!\n");
    return nullptr;
  }
  // A capacity or element size of zero or less gives 0 bytes and ends like a failed allocation,
  // with nullptr.
  size_t bytes = capacity > 0 && elem_size > 0 ? size_t(capacity) * size_t(elem_size) : 0;
  q->data = bytes ? new (std::nothrow) uint8_t[bytes]() : nullptr;
  if (!q->data) {
    delete q;
    platform::con_eprintf("Ran out of memory in queue setup!\n");
    return nullptr;
  }
  return q;
}

void queue_destroy(Queue* queue) {
  if (!queue) return;
  delete[] queue->data;
  delete queue;
}

int16_t queue_put(Queue* q, const void* element) {
  if (q->count == q->capacity) return 0;
  q->tail = next_slot(*q, q->tail);
  std::memcpy(slot_address(*q, q->tail), element, static_cast<size_t>(q->elem_size));
  ++q->count;
  // The queue was empty, so tail has just gone from -1 to 0 and the one element is both oldest and
  // newest.
  if (q->head == -1) q->head = 0;
  return 1;
}

const void* queue_get(Queue* q, void* out) {
  if (q->head == -1) return nullptr;
  const uint8_t* slot = slot_address(*q, q->head);
  std::memcpy(out, slot, static_cast<size_t>(q->elem_size));
  // The last element puts both ends back to -1; the emptiness test above looks at head, not at
  // count.
  if (--q->count == 0) {
    q->head = -1;
    q->tail = -1;
  } else {
    q->head = next_slot(*q, q->head);
  }
  return slot;
}

}  // namespace afb
