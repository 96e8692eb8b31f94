// An 8250/16450 UART on a PC serial adapter (or a 16550A, whose FIFO control register
// another program may have used): its registers, the interrupt identification by
// priority, a transmitter of holding and shift register running at the programmed line
// rate, and the adapter's OUT2 gate on the interrupt line.
#pragma once

#include <cstdint>
#include <functional>

#include "platform/machine.h"
#include "platform/ports.h"
#include "sim/serial_line.h"

namespace sim {

enum class UartChip {
  k16450,   // no FIFO control register: writes to offset 2 do nothing
  k16550A,  // FIFO control register at offset 2
};

struct UartState {
  uint8_t rbr;         // receive buffer: the last character received
  uint8_t thr;         // transmit holding register: the character waiting to go out
  uint8_t tsr;         // transmit shift register: the character on the line
  uint8_t ier;         // interrupt enable: received data, THR empty, line and modem status
  uint8_t lcr;         // line control: character format (bits 0-5), break, divisor access
  uint8_t mcr;         // modem control: DTR, RTS, OUT1, OUT2, loop
  uint8_t lsr;         // line status: DR, OE, PE, FE, BI, THRE, TEMT
  uint8_t msr;         // modem status: changes (bits 0-3), CTS, DSR, RI, DCD (bits 4-7)
  uint8_t scr;         // scratch register
  uint16_t divisor;    // divisor latch (DLL, DLM)
  bool fifo_enabled;   // 16550A: FIFO control bit 0
  bool thr_interrupt;  // THR-empty interrupt pending (until an IIR read shows it or THR is written)
  bool shifting;       // a character is on the line
  uint8_t modem_inputs;  // the far end's CTS, DSR, RI, DCD, as MSR bits 4-7
  bool irq;              // the interrupt line as last driven (after the OUT2 gate)

  bool operator==(const UartState&) const = default;
};

class Uart8250 : public platform::PortDevice, public SerialEndpoint {
 public:
  static constexpr uint16_t kPorts = 8;

  Uart8250(platform::Machine& machine, UartChip chip);
  ~Uart8250() override;

  // Where transmitted characters go (not owned; may be null: a line with nothing on it).
  void connect_line(SerialEndpoint* far_end) { line_ = far_end; }
  // The interrupt line to the interrupt controller.
  void connect_irq(std::function<void(bool)> irq);

  uint8_t read8(uint16_t offset) override;
  void write8(uint16_t offset, uint8_t value) override;

  void line_receive(uint8_t byte, const LineFormat& format) override;
  // The far end's modem lines (CTS, DSR, RI, DCD as MSR bits 4-7).
  void set_modem_inputs(uint8_t lines);

  // Power-on: the registers as the chip comes up, nothing on the line, the interrupt line
  // dropped (and the far end's modem lines taken as down until it drives them again).
  void power_on_reset();
  LineFormat format() const { return LineFormat{s_.divisor, static_cast<uint8_t>(s_.lcr & 0x3F)}; }
  const UartState& state() const { return s_; }
  UartChip chip() const { return chip_; }

 private:
  uint8_t read_receive_buffer();
  uint8_t read_interrupt_identification();
  uint8_t read_line_status();
  uint8_t read_modem_status();
  void write_transmit_holding(uint8_t value);
  void write_interrupt_enable(uint8_t value);
  void write_fifo_control(uint8_t value);
  void write_modem_control(uint8_t value);
  void write_line_control(uint8_t value);
  void write_divisor(uint16_t divisor);

  void start_character();  // THR into the shift register
  void schedule_character_end();
  void end_character();
  uint8_t pending_cause() const;  // the IIR value without FIFO bits
  void update_irq();
  void notify_format(const LineFormat& before);

  platform::Machine& machine_;
  UartChip chip_;
  UartState s_{};
  SerialEndpoint* line_ = nullptr;
  std::function<void(bool)> irq_;
  platform::EventId character_end_ = 0;
  LineFormat sending_format_;  // the format of the character on the line
};

}  // namespace sim
