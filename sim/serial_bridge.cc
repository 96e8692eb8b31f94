// Bridge from a UART model to a host serial device.
#include "sim/serial_bridge.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace sim {

namespace {

// How often the device is looked at while no line rate is set on it.
constexpr platform::MicroTime kUnclockedPoll = 1'000;
// Bytes taken from the device ahead of the line's pace (the rest wait in the device).
constexpr size_t kReceiveAhead = 4096;

struct Speed {
  int baud;
  speed_t code;
};
constexpr Speed kSpeeds[] = {{50, B50},       {75, B75},        {110, B110},     {150, B150},
                             {300, B300},     {600, B600},      {1200, B1200},   {2400, B2400},
                             {4800, B4800},   {9600, B9600},    {19200, B19200}, {38400, B38400},
                             {57600, B57600}, {115200, B115200}};

// The termios speed of `format`, or B0 when the host has none that matches.
speed_t host_speed(const LineFormat& format) {
  // The UART's rate is 115200 / divisor; a host speed must match it to within 1%.
  for (const Speed& s : kSpeeds) {
    int rate = format.baud();
    if (format.clocked() && std::abs(rate - s.baud) * 100 <= s.baud) return s.code;
  }
  return B0;
}

constexpr tcflag_t kCharacterSize[] = {CS5, CS6, CS7, CS8};

}  // namespace

SerialBridge::SerialBridge(platform::Machine& machine, const std::string& path)
    : machine_(machine) {
  fd_ = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
  if (fd_ < 0) {
    error_ = "cannot open " + path + ": " + std::strerror(errno);
    return;
  }
  if (tcgetattr(fd_, &saved_) != 0) {
    error_ = path + " is not a serial device: " + std::strerror(errno);
    ::close(fd_);
    fd_ = -1;
    return;
  }
  poll_event_ = machine_.events.schedule(machine_.clock.now() + kUnclockedPoll, [this] { poll(); });
}

SerialBridge::~SerialBridge() {
  machine_.events.cancel(poll_event_);
  if (fd_ < 0) return;
  tcsetattr(fd_, TCSANOW, &saved_);
  ::close(fd_);
}

void SerialBridge::connect_line(SerialEndpoint* uart, const LineFormat& uart_format) {
  uart_ = uart;
  apply(uart_format);
}

void SerialBridge::line_format_changed(const LineFormat& format) { apply(format); }

void SerialBridge::apply(const LineFormat& format) {
  device_format_ = LineFormat{};
  speed_t speed = host_speed(format);
  if (fd_ < 0 || speed == B0) return;
  termios t = saved_;
  cfmakeraw(&t);
  t.c_cflag &= ~(CSIZE | CSTOPB | PARENB | PARODD | CMSPAR | CRTSCTS);
  t.c_cflag |= kCharacterSize[format.data_bits() - 5] | CLOCAL | CREAD;
  if (format.two_stop_bits()) t.c_cflag |= CSTOPB;
  if (format.parity()) {
    t.c_cflag |= PARENB;
    if (!format.even_parity()) t.c_cflag |= PARODD;
    if (format.stick_parity()) t.c_cflag |= CMSPAR;
  }
  t.c_iflag &= ~(IXON | IXOFF | IXANY);
  t.c_cc[VMIN] = 0;
  t.c_cc[VTIME] = 0;
  cfsetispeed(&t, speed);
  cfsetospeed(&t, speed);
  if (tcsetattr(fd_, TCSANOW, &t) == 0) device_format_ = format;
}

void SerialBridge::line_receive(uint8_t byte, const LineFormat& format) {
  // A character framed otherwise than the device runs could not reach the far end.
  if (fd_ < 0 || format != device_format_) return;
  ssize_t written = ::write(fd_, &byte, 1);
  (void)written;  // a full device buffer loses the character, as an overrun line would
}

void SerialBridge::poll() {
  // A UART has each character as soon as its stop bit is in, so the device is looked at
  // every character time, also on a quiet line: a byte it holds is in the UART before the
  // station's next look (its drain of stale replies before each command, say).
  uint8_t chunk[256];
  while (received_.size() < kReceiveAhead) {
    const ssize_t got =
        ::read(fd_, chunk, std::min(sizeof chunk, kReceiveAhead - received_.size()));
    if (got <= 0) break;
    received_.insert(received_.end(), chunk, chunk + got);
  }
  // One character per character time, as the line brings them.
  if (!received_.empty() && uart_) {
    uart_->line_receive(received_.front(), device_format_);
    received_.pop_front();
  }
  const platform::MicroTime character =
      device_format_.clocked() ? device_format_.character_time() : kUnclockedPoll;
  poll_event_ = machine_.events.schedule(machine_.clock.now() + character, [this] { poll(); });
}

}  // namespace sim
