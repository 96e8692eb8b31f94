// A serial line from a simulated UART to a host serial device (a real auxiliary board
// on a Linux PC's port, say): what the station sends goes out of the device, what the
// device receives reaches the UART at the line's pace (the device is looked at every
// character time, and what it holds is handed on one character time apart), and the
// device's line settings (termios) follow what the station programmed into the UART.
#pragma once

#include <termios.h>

#include <deque>
#include <string>

#include "platform/machine.h"
#include "sim/serial_line.h"

namespace sim {

class SerialBridge : public SerialEndpoint {
 public:
  // Opens the device at `path` (raw, non-blocking); error() tells why when it cannot.
  SerialBridge(platform::Machine& machine, const std::string& path);
  ~SerialBridge() override;  // the device's own settings are put back

  const std::string& error() const { return error_; }

  // The UART at the other end, with its line settings now.
  void connect_line(SerialEndpoint* uart, const LineFormat& uart_format);

  void line_receive(uint8_t byte, const LineFormat& format) override;
  void line_format_changed(const LineFormat& format) override;

  // The format the device runs in; unclocked while the UART's cannot be set on it.
  const LineFormat& device_format() const { return device_format_; }

 private:
  void apply(const LineFormat& format);
  void poll();

  platform::Machine& machine_;
  int fd_ = -1;
  std::string error_;
  termios saved_{};
  SerialEndpoint* uart_ = nullptr;
  LineFormat device_format_;
  std::deque<uint8_t> received_;  // taken from the device, still to reach the UART
  platform::EventId poll_event_ = 0;
};

}  // namespace sim
