// What the station program calls to reach the PC: port I/O, the interrupt flag,
// interrupt vectors (as the DOS get/set-vector services give them), software
// interrupts and real-mode memory. Each call is one platform call of the machine.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/cpu.h"
#include "platform/memory.h"
#include "platform/services.h"

namespace platform {

uint8_t in8(uint16_t port);
void out8(uint16_t port, uint8_t value);
uint16_t in16(uint16_t port);
void out16(uint16_t port, uint16_t value);
// REP INSW: `count` 16-bit reads of one port into `out`.
void in16_block(uint16_t port, uint16_t* out, size_t count);

void disable_interrupts();  // CLI
void enable_interrupts();   // STI

InterruptVector get_vector(uint8_t n);
void set_vector(uint8_t n, InterruptVector v);
// A vector that runs `handler`, at a program address of its own.
InterruptVector program_vector(InterruptHandler handler);

void int86(uint8_t n, Regs& regs);

uint8_t* real_ptr(FarPtr p);
uint8_t peek8(FarPtr p);
uint16_t peek16(FarPtr p);

}  // namespace platform
