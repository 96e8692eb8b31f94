// A bounded ring buffer of fixed-size elements on the heap: the byte queues between the
// serial interrupt handler and the foreground. The caller serialises access (the
// foreground holds interrupts off around each operation).
#pragma once

#include <cstdint>

namespace afb {

struct Queue {
  int16_t count;      // elements held now
  int16_t head;       // slot of the oldest element; -1 when empty
  int16_t tail;       // slot of the newest element; -1 when empty
  int16_t elem_size;  // bytes per element
  int16_t capacity;   // element slots
  uint8_t* data;      // capacity * elem_size bytes, zero-filled at creation; owned
};

// nullptr (after a message on standard error) when the memory cannot be had.
Queue* queue_create(int16_t capacity, int16_t elem_size);
void queue_destroy(Queue* queue);

// 1 when `element` was copied in, 0 when the queue was full (nothing changes).
int16_t queue_put(Queue* queue, const void* element);

// Copies the oldest element to `out` and returns its slot, which stays readable until a
// later put wraps onto it; nullptr when the queue was empty.
const void* queue_get(Queue* queue, void* out);

}  // namespace afb
