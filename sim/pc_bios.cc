// BIOS model: interrupt controller set-up, serial table, int 14h, default IRQ handler.
#include "sim/pc_bios.h"

namespace sim {

namespace {

constexpr uint16_t kPicCommand = 0x20;
constexpr uint16_t kPicMask = 0x21;        // the mask (OCW1); ICW2 to ICW4 go there too
constexpr uint8_t kEndOfInterrupt = 0x20;  // non-specific
constexpr uint8_t kIrq0Vector = 0x08;

constexpr platform::FarPtr kSerialTable{0x40, 0x00};
constexpr platform::FarPtr kEquipmentWord{0x40, 0x10};

// UART registers used by the serial service.
constexpr uint16_t kData = 0, kIer = 1, kLcr = 3, kLsr = 5, kMsr = 6;
constexpr uint8_t kLcrDivisorAccess = 0x80;

// The serial service int 14h: AH selects the function.
constexpr uint8_t kBiosSerial = 0x14;
constexpr uint8_t kBiosSerialInitialise = 0;
constexpr uint8_t kBiosSerialStatus = 3;

// Divisors of the eight baud codes: 110, 150, 300, 600, 1200, 2400, 4800, 9600 baud.
constexpr uint16_t kBaudDivisor[8] = {0x417, 0x300, 0x180, 0xC0, 0x60, 0x30, 0x18, 0x0C};

constexpr uint8_t kStatusTimeout = 0x80;  // AH of a call on a port that is not there

uint8_t port_in(uint16_t port) { return platform::machine().bus.read8(port); }
void port_out(uint16_t port, uint8_t value) { platform::machine().bus.write8(port, value); }

void program_interrupt_controller() {
  port_out(kPicCommand, 0x11);  // ICW1: edge-triggered, cascade, ICW4 follows
  port_out(kPicMask, kIrq0Vector);
  port_out(kPicMask, 0x04);  // ICW3: a slave on IR2
  port_out(kPicMask, 0x01);  // ICW4: 8086 mode, normal end of interrupt
  port_out(kPicMask, kBiosInterruptMask);
}

// Status of a port: AH line status, AL modem status.
void serial_status(uint16_t base, platform::Regs& regs) {
  regs.set_ah(port_in(base + kLsr));
  regs.set_al(port_in(base + kMsr));
}

// int 14h, DX = port index. AH 0: initialise with AL = baud code (bits 7-5), parity
// (4-3), stop bits (2), word length (1-0), then status; AH 3: status. The send and
// receive functions are not provided (the station drives the UART itself).
void serial_service(platform::Regs& regs) {
  uint16_t base = regs.dx < 4 ? platform::machine().memory.peek16(
                                    platform::FarPtr{0x40, static_cast<uint16_t>(2 * regs.dx)})
                              : uint16_t{0};
  if (base == 0 || (regs.ah() != kBiosSerialInitialise && regs.ah() != kBiosSerialStatus)) {
    regs.set_ah(kStatusTimeout);
    return;
  }
  if (regs.ah() == kBiosSerialInitialise) {
    uint8_t params = regs.al();
    uint16_t divisor = kBaudDivisor[params >> 5];
    port_out(base + kLcr, kLcrDivisorAccess);
    port_out(base + kData, static_cast<uint8_t>(divisor));
    port_out(base + kIer, static_cast<uint8_t>(divisor >> 8));
    port_out(base + kLcr, params & 0x1F);
    port_out(base + kIer, 0);  // interrupts off
  }
  serial_status(base, regs);
}

// An interrupt that reached a vector no driver took: mask that line and end it, so that
// it cannot come again (a spurious one, with nothing in service, is just returned from).
void unclaimed_interrupt() {
  port_out(kPicCommand, 0x0B);  // OCW3: read the in-service register
  uint8_t in_service = port_in(kPicCommand);
  if (in_service == 0) return;
  uint8_t first = in_service & static_cast<uint8_t>(-in_service);  // the highest priority
  port_out(kPicMask, port_in(kPicMask) | first);
  port_out(kPicCommand, kEndOfInterrupt);
}

}  // namespace

void install_pc_bios(platform::Machine& machine, const SerialPortTable& ports) {
  program_interrupt_controller();
  int count = 0;
  for (size_t i = 0; i < ports.size(); ++i) {
    machine.memory.poke16(
        platform::FarPtr{kSerialTable.segment, static_cast<uint16_t>(kSerialTable.offset + 2 * i)},
        ports[i]);
    if (ports[i]) ++count;
  }
  uint16_t equipment = machine.memory.peek16(kEquipmentWord);
  machine.memory.poke16(kEquipmentWord,
                        static_cast<uint16_t>((equipment & ~0x0E00) | (count << 9)));
  machine.services.install(kBiosSerial, serial_service);
  // IR2 (the cascade) to IR7; the timer's and keyboard's own handlers are not modelled.
  for (uint8_t vector = kIrq0Vector + 2; vector < kIrq0Vector + 8; ++vector)
    machine.cpu.set_vector(
        vector, platform::InterruptVector{platform::FarPtr{0xF000, 0xFF53}, unclaimed_interrupt});
}

}  // namespace sim
