// Software-interrupt services (BIOS video int 10h, BIOS serial int 14h, the EMS
// driver's int 67h, ...): a model installs the service behind an interrupt number and
// the station calls it with its registers, as with the INT instruction.
#pragma once

#include <cstdint>
#include <functional>

namespace platform {

struct Regs {
  uint16_t ax = 0, bx = 0, cx = 0, dx = 0, si = 0, di = 0, es = 0;
  bool carry = false;
  // ES:DI as a host address for services that fill a caller's buffer (VBE info blocks).
  uint8_t* es_di = nullptr;

  uint8_t ah() const { return static_cast<uint8_t>(ax >> 8); }
  uint8_t al() const { return static_cast<uint8_t>(ax); }
  void set_ah(uint8_t v) { ax = static_cast<uint16_t>((ax & 0x00FF) | (v << 8)); }
  void set_al(uint8_t v) { ax = static_cast<uint16_t>((ax & 0xFF00) | v); }
};

using Service = std::function<void(Regs&)>;

class Services {
 public:
  void install(uint8_t n, Service service) { table_[n] = std::move(service); }
  void remove(uint8_t n) { table_[n] = nullptr; }
  // INT n: a number with no service installed returns the registers unchanged.
  void call(uint8_t n, Regs& regs) {
    if (table_[n]) table_[n](regs);
  }
  void clear() {
    for (auto& s : table_) s = nullptr;
  }

 private:
  Service table_[256];
};

}  // namespace platform
