// The default palette against colours every VGA program knows by number.
#include "sim/vga_palette.h"

#include <gtest/gtest.h>

namespace sim {
namespace {

TEST(VgaPaletteTest, KnownEntries) {
  struct Case {
    int index;
    Rgb6 colour;
  };
  const Case cases[] = {
      {0, {0, 0, 0}},      {1, {0, 0, 42}},     {6, {42, 21, 0}},   {7, {42, 42, 42}},
      {8, {21, 21, 21}},   {14, {63, 63, 21}},  {15, {63, 63, 63}}, {16, {0, 0, 0}},
      {23, {24, 24, 24}},  {31, {63, 63, 63}},  {32, {0, 0, 63}},   {36, {63, 0, 63}},
      {40, {63, 0, 0}},    {44, {63, 63, 0}},   {48, {0, 63, 0}},   {52, {0, 63, 63}},
      {55, {0, 16, 63}},   {56, {31, 31, 63}},  {80, {45, 45, 63}}, {104, {0, 0, 28}},
      {112, {28, 0, 0}},   {128, {14, 14, 28}}, {176, {0, 0, 16}},  {184, {16, 0, 0}},
      {224, {11, 11, 16}}, {247, {11, 12, 16}}, {248, {0, 0, 0}},   {255, {0, 0, 0}},
  };
  for (const Case& c : cases) EXPECT_EQ(vga_default_palette()[c.index], c.colour) << c.index;
}

TEST(VgaPaletteTest, EachHueRingGoesRoundOnce) {
  // Consecutive ring entries differ in exactly one component; the last joins the first.
  for (int ring = 0; ring < 9; ++ring) {
    for (int h = 0; h < 24; ++h) {
      const Rgb6& a = vga_default_palette()[32 + ring * 24 + h];
      const Rgb6& b = vga_default_palette()[32 + ring * 24 + (h + 1) % 24];
      int changed = (a.red != b.red) + (a.green != b.green) + (a.blue != b.blue);
      EXPECT_EQ(changed, 1) << "ring " << ring << " hue " << h;
    }
  }
}

}  // namespace
}  // namespace sim
