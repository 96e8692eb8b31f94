// Serial driver: installation, port activation, the interrupt handler, byte put and get.
#include "afb/serial.h"

#include "platform/console.h"
#include "platform/pc.h"

namespace afb {

Queue* tx_queue = nullptr;
Queue* rx_queue = nullptr;
uint16_t port_base = 0;

namespace {

// UART registers, as offsets from the port base.
constexpr uint16_t kData = 0;  // transmit holding (write), receive buffer (read)
constexpr uint16_t kIer = 1;   // interrupt enable
constexpr uint16_t kIir = 2;   // interrupt identification (read)
constexpr uint16_t kFcr = 2;   // FIFO control (write; 16550 and later)
constexpr uint16_t kMcr = 4;   // modem control
constexpr uint16_t kLsr = 5;   // line status
constexpr uint16_t kMsr = 6;   // modem status

constexpr uint8_t kIerTransmitEmpty = 0x02;
constexpr uint8_t kIerAllCauses = 0x0F;  // received data, THR empty, line and modem status
constexpr uint8_t kMcrLinkOn = 0x0F;     // DTR, RTS, OUT1 and OUT2 (gates the IRQ line)
constexpr uint8_t kIirNothingPending = 0x01;

// Interrupt identification values, lowest priority first.
enum Cause : uint8_t { kModemStatus = 0, kTransmitEmpty = 2, kReceivedData = 4, kLineStatus = 6 };

// The master interrupt controller.
constexpr uint16_t kPicCommand = 0x20;
constexpr uint16_t kPicMask = 0x21;
constexpr uint8_t kEndOfInterrupt = 0x20;  // non-specific
constexpr uint8_t kMaskIrq3 = 0x08;
constexpr uint8_t kMaskIrq4 = 0x10;

constexpr uint8_t kVectorIrq4 = 0x0C;
constexpr uint8_t kVectorIrq3 = 0x0B;

// Camera 0 serves IRQ4 and masks IRQ3; camera 1 the reverse.
struct MaskUpdate {
  uint8_t keep;  // AND
  uint8_t set;   // OR
};
constexpr MaskUpdate kMaskUpdate[2] = {{0xEF, kMaskIrq3}, {0xF7, kMaskIrq4}};

// Parameter byte of the BIOS serial initialisation: baud code in bits 7-5, parity code
// in bits 4-3, stop-bit code in bit 2, word-length code in bits 1-0.
constexpr uint8_t kBaud9600 = 7;
constexpr uint8_t kParityNone = 0;
constexpr uint8_t kTwoStopBits = 1;
constexpr uint8_t kEightDataBits = 3;
constexpr uint8_t kLineParameters =
    kBaud9600 << 5 | kParityNone << 3 | kTwoStopBits << 2 | kEightDataBits;
static_assert(kLineParameters == 0xE7);
constexpr uint8_t kBiosSerial = 0x14;
constexpr uint8_t kBiosSerialInitialise = 0;

bool g_installed = false;
platform::InterruptVector g_saved_irq4;
platform::InterruptVector g_saved_irq3;

// Base port of serial port `index` from the BIOS data area (0: no such port).
uint16_t bios_serial_port(int index) {
  return platform::peek16(platform::FarPtr{0x40, static_cast<uint16_t>(2 * index)});
}

void arm_transmitter() {
  uint8_t ier = platform::in8(port_base + kIer);
  if (!(ier & kIerTransmitEmpty)) platform::out8(port_base + kIer, ier | kIerTransmitEmpty);
}

void disarm_transmitter() {
  uint8_t ier = platform::in8(port_base + kIer);
  if (ier & kIerTransmitEmpty) platform::out8(port_base + kIer, ier & ~kIerTransmitEmpty);
}

// Serves the active port until it has nothing pending, then ends the interrupt once.
void serial_interrupt() {
  for (;;) {
    uint8_t iir = platform::in8(port_base + kIir);
    if (iir & kIirNothingPending) {
      platform::out8(kPicCommand, kEndOfInterrupt);
      return;
    }
    if (iir >= kReceivedData) arm_transmitter();
    uint8_t byte;
    switch (iir) {
      case kModemStatus:
        platform::in8(port_base + kMsr);
        break;
      case kTransmitEmpty:
        if (tx_queue && queue_get(tx_queue, &byte)) {
          platform::out8(port_base + kData, byte);
        } else {
          disarm_transmitter();
        }
        break;
      case kReceivedData:
        byte = platform::in8(port_base + kData);
        if (rx_queue) queue_put(rx_queue, &byte);  // dropped when full
        break;
      case kLineStatus:
        platform::in8(port_base + kLsr);
        break;
      default:
        break;
    }
  }
}

}  // namespace

void serial_install() {
  static const platform::InterruptVector handler = platform::program_vector(serial_interrupt);
  g_saved_irq4 = platform::get_vector(kVectorIrq4);
  g_saved_irq3 = platform::get_vector(kVectorIrq3);
  platform::set_vector(kVectorIrq4, handler);
  platform::set_vector(kVectorIrq3, handler);
  g_installed = true;

  for (uint16_t index : {0, 1}) {
    platform::Regs regs;
    regs.set_ah(kBiosSerialInitialise);
    regs.set_al(kLineParameters);
    regs.dx = index;
    platform::int86(kBiosSerial, regs);
  }

  tx_queue = queue_create(kSerialQueueSize, 1);
  if (!tx_queue) {
    platform::con_eprintf("Error creating transmit queue!\n");
    return;
  }
  rx_queue = queue_create(kSerialQueueSize, 1);
  if (!rx_queue) platform::con_eprintf("Error creating receive queue!\n");
}

void serial_remove() {
  // IER 0 and OUT2 off: no UART can drive its line into a restored vector.
  platform::disable_interrupts();
  for (int index : {0, 1}) {
    if (uint16_t base = bios_serial_port(index)) {
      platform::out8(base + kIer, 0);
      platform::out8(base + kMcr, 0);
    }
  }
  platform::out8(kPicMask, platform::in8(kPicMask) | kMaskIrq3 | kMaskIrq4);
  platform::enable_interrupts();

  if (g_installed) {
    platform::set_vector(kVectorIrq4, g_saved_irq4);
    platform::set_vector(kVectorIrq3, g_saved_irq3);
    g_installed = false;
  }
  queue_destroy(tx_queue);
  tx_queue = nullptr;
  queue_destroy(rx_queue);
  rx_queue = nullptr;
}

void serial_activate(int camera) {
  // The port changes with interrupts off: an interrupt of the other UART taken between
  // the change and the new mask would be served on this port, and the other UART's line,
  // left high, would never give the edge-triggered controller a new request.
  platform::disable_interrupts();
  port_base = bios_serial_port(camera);
  uint8_t mask = platform::in8(kPicMask);
  // Without a port both lines are masked, so the handler never serves port 0.
  uint8_t new_mask = port_base ? (mask & kMaskUpdate[camera].keep) | kMaskUpdate[camera].set
                               : mask | kMaskIrq3 | kMaskIrq4;
  if (port_base) {
    // FIFOs off, as another program may have left them: one byte per interrupt, and
    // identification values without the FIFO bits, which the handler dispatches on.
    platform::out8(port_base + kFcr, 0);
    platform::out8(port_base + kMcr, kMcrLinkOn);
    platform::out8(port_base + kIer, kIerAllCauses);
  }
  platform::out8(kPicMask, new_mask);
  platform::enable_interrupts();
}

int16_t serial_put(uint8_t byte) {
  // A camera without a port sends into the void, like a write to an empty port.
  if (port_base == 0) return tx_queue ? int16_t{1} : int16_t{0};
  platform::disable_interrupts();
  int16_t queued = tx_queue ? queue_put(tx_queue, &byte) : int16_t{0};
  // Setting the THR-empty enable while the transmitter is idle raises the interrupt that
  // starts the transmission, also when the byte did not fit (the queued ones then drain).
  arm_transmitter();
  platform::enable_interrupts();
  return queued;
}

int16_t serial_get() {
  uint8_t byte = 0;
  platform::disable_interrupts();
  bool got = rx_queue && queue_get(rx_queue, &byte);
  platform::enable_interrupts();
  return got ? int16_t{byte} : int16_t{-1};
}

}  // namespace afb
