// The port bus's address decoding: each port reaches the device attached over it, at its
// offset from the device's base, and an empty slot reads 0xFF, as devices come and go.
#include "platform/ports.h"

#include <gtest/gtest.h>

namespace platform {
namespace {

// Reads give its tag over the offset; writes are kept as the last offset and value.
struct TaggedDevice : PortDevice {
  explicit TaggedDevice(uint8_t device_tag) : tag(device_tag) {}
  uint8_t read8(uint16_t offset) override { return static_cast<uint8_t>(tag | offset); }
  void write8(uint16_t offset, uint8_t value) override {
    written_offset = offset;
    written = value;
  }
  uint8_t tag;
  int written_offset = -1;
  int written = -1;
};

TEST(PortBusTest, EachPortReachesItsDeviceAsDevicesComeAndGo) {
  PortBus bus;
  TaggedDevice a(0x10), b(0x20), c(0x40);
  bus.attach(0x300, 4, &a);
  bus.attach(0x2F8, 8, &b);
  bus.attach(0xFFF8, 8, &c);  // up to the last port
  struct Case {
    uint16_t port;
    uint8_t reads;
  };
  const Case before[] = {{0x2F7, 0xFF}, {0x2F8, 0x20}, {0x2FF, 0x27},  {0x300, 0x10},
                         {0x303, 0x13}, {0x304, 0xFF}, {0xFFF7, 0xFF}, {0xFFFF, 0x47}};
  for (const Case& k : before) EXPECT_EQ(bus.read8(k.port), k.reads) << std::hex << k.port;
  bus.write8(0x2FA, 0x5A);
  EXPECT_EQ(b.written_offset, 2);
  EXPECT_EQ(b.written, 0x5A);
  bus.write8(0x304, 0x77);  // nobody there: nothing written anywhere
  EXPECT_EQ(a.written, -1);

  bus.detach(&b);  // the ranges after it keep their devices
  const Case after[] = {{0x2F8, 0xFF}, {0x2FF, 0xFF}, {0x301, 0x11}, {0xFFFE, 0x46}};
  for (const Case& k : after) EXPECT_EQ(bus.read8(k.port), k.reads) << std::hex << k.port;
  bus.attach(0x2F8, 2, &b);  // back, smaller
  EXPECT_EQ(bus.read8(0x2F9), 0x21);
  EXPECT_EQ(bus.read8(0x2FA), 0xFF);
  EXPECT_EQ(bus.read16(0x300), 0x1110);  // low byte first

  bus.clear();
  EXPECT_EQ(bus.read8(0x300), 0xFF);
  EXPECT_EQ(bus.read16(0xFFF8), 0xFFFF);
}

}  // namespace
}  // namespace platform
