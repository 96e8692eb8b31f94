// The interrupt-driven serial driver under the auxiliary-board link: a transmit and a
// receive queue between the foreground and the interrupt handler of IRQ3/IRQ4, with one
// active port at a time (the selected camera's).
#pragma once

#include <cstdint>

#include "afb/queue.h"

namespace afb {

constexpr int16_t kSerialQueueSize = 512;

// Driver state, shared with the interrupt handler (touch only with interrupts off).
extern Queue* tx_queue;
extern Queue* rx_queue;
extern uint16_t port_base;  // base port of the active UART; 0 until the first activation

// Hooks vectors 0x0C and 0x0B, sets 9600 baud, 8 data bits, no parity, 2 stop bits on
// the first two serial ports through the BIOS, creates both queues.
void serial_install();

// Quiets both UARTs, masks IRQ3 and IRQ4, restores the vectors, frees the queues.
// Harmless when the driver was never installed.
void serial_remove();

// Makes camera `camera`'s port (BIOS serial table entry 0 or 1) the active one and
// enables its interrupts. A table entry of 0 (no such port) leaves the UART ports alone.
void serial_activate(int camera);

// 1 when `byte` was queued for transmission, 0 when the transmit queue was full.
int16_t serial_put(uint8_t byte);

// The oldest received byte as 0..255, or -1 when none has been received.
int16_t serial_get();

}  // namespace afb
