// The wire protocol of the auxiliary-board link: one command byte (camera number in bit 7,
// code in bits 6-0), one reply byte. The board firmware model names its codes the same.
#pragma once

#include <cstdint>

namespace afb {

enum AfbCode : uint8_t {
  kCodeCamid = 0x01,  // reply bits 2-0: the board's AFB ID
  kCodeRfw = 0x02,    // reply bits 2-0: the filter wheel position
  kCodeTei = 0x03,    // raw temperature readings 0..255
  kCodeTee = 0x04,
  kCodeTd = 0x05,
  kCodeTcf = 0x07,
  kCodeTfw = 0x08,
  kCodeHeater = 0x09,  // status bytes
  kCodeAcpower = 0x0A,
  kCodePlus5 = 0x0B,  // raw supply readings
  kCodePlus15 = 0x0C,
  kCodeMinus15 = 0x0D,
  kCodeFstat = 0x0E,     // fan status byte
  kCodeSetWheel = 0x20,  // + position 0..4; reply bits 2-0: the position reached
  kCodeReset = 0x73,     // reply: kResetAcknowledge once the board has reset
};

constexpr uint8_t kCameraBit = 0x80;
constexpr uint8_t kCodeMask = 0x7F;
constexpr uint8_t kPositionMask = 0x07;  // of the ID and position replies

// What a board answers to kCodeReset once it has reset (ASCII ACK).
constexpr uint8_t kResetAcknowledge = 0x06;

}  // namespace afb
