// PNG encoding: each kind of picture decodes to the samples written, the sRGB mark is
// there only when asked for, and pictures whose samples do not fit are refused.
#include "platform/png_file.h"

#include <gtest/gtest.h>
#include <png.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string_view>

#include "tests/temp_dir.h"

namespace platform {
namespace {

// The picture libpng reads back from `file`, as 8-bit RGB.
std::vector<uint8_t> decoded_rgb(const std::vector<uint8_t>& file, int width, int height) {
  // libpng's simplified reader: asking for PNG_FORMAT_RGB makes it expand grey and palette
  // pictures to three bytes a pixel, so one comparison serves each kind. A decoding failure or a
  // wrong size gives an empty vector, which matches no expected picture.
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_memory(&image, file.data(), file.size())) return {};
  if (int(image.width) != width || int(image.height) != height) return {};
  image.format = PNG_FORMAT_RGB;
  std::vector<uint8_t> rgb(PNG_IMAGE_SIZE(image));
  if (!png_image_finish_read(&image, nullptr, rgb.data(), 0, nullptr)) return {};
  return rgb;
}

// Looks for the type's letters anywhere in the file's bytes, without walking the chunks.
bool has_chunk(const std::vector<uint8_t>& file, std::string_view type) {
  return std::search(file.begin(), file.end(), type.begin(), type.end()) != file.end();
}

TEST(PngFileTest, EachKindDecodesToItsSamples) {
  constexpr int kWidth = 5, kHeight = 3;
  std::vector<uint8_t> grey(kWidth * kHeight), rgb(kWidth * kHeight * 3), indices(kWidth * kHeight);
  std::vector<uint8_t> palette(3 * 256);
  for (size_t i = 0; i < grey.size(); ++i) grey[i] = uint8_t(i * 17);
  for (size_t i = 0; i < rgb.size(); ++i) rgb[i] = uint8_t(i * 5 + 1);
  // The 15 indices run from 255 down to 241, so the picture uses the top end of a full 256-colour
  // palette. Index 255 takes the palette bytes from 765 on: 765 * 7 = 5355, which is 235 in a
  // byte, then 242 and 249.
  for (size_t i = 0; i < indices.size(); ++i) indices[i] = uint8_t(255 - i);
  for (size_t i = 0; i < palette.size(); ++i) palette[i] = uint8_t(i * 7);

  std::vector<uint8_t> grey_as_rgb, indices_as_rgb;
  for (uint8_t g : grey) grey_as_rgb.insert(grey_as_rgb.end(), {g, g, g});
  for (uint8_t k : indices)
    indices_as_rgb.insert(indices_as_rgb.end(), palette.begin() + k * 3,
                          palette.begin() + k * 3 + 3);

  // The picture holds spans and `expected` is a reference, so the vectors above must outlive the
  // cases.
  struct Case {
    PngPicture picture;
    const std::vector<uint8_t>& expected;
  };
  const Case cases[] = {
      {{kWidth, kHeight, PngKind::kGrey, grey, {}, false}, grey_as_rgb},
      {{kWidth, kHeight, PngKind::kRgb, rgb, {}, false}, rgb},
      {{kWidth, kHeight, PngKind::kPalette, indices, palette, true}, indices_as_rgb},
  };
  for (const Case& c : cases) {
    // Names the kind in a failure message by its enum value: 0 grey, 1 RGB, 2 palette.
    SCOPED_TRACE(int(c.picture.kind));
    std::vector<uint8_t> file = encode_png(c.picture);
    ASSERT_FALSE(file.empty());
    EXPECT_EQ(decoded_rgb(file, kWidth, kHeight), c.expected);
    EXPECT_EQ(has_chunk(file, "sRGB"), c.picture.srgb);
    EXPECT_EQ(has_chunk(file, "PLTE"), c.picture.kind == PngKind::kPalette);
  }
}

TEST(PngFileTest, PicturesWhoseSamplesDoNotFitAreRefused) {
  // Twelve samples are just enough for 4x3 at one byte a pixel, so the palette cases below can
  // fail only on their colours.
  std::vector<uint8_t> samples(12), palette(3 * 257);
  const PngPicture refused[] = {
      {4, 3, PngKind::kRgb, samples, {}, false},                                // 36 bytes needed
      {0, 3, PngKind::kGrey, samples, {}, false},                               // no pixels
      {4, 3, PngKind::kPalette, samples, {}, false},                            // no colours
      {4, 3, PngKind::kPalette, samples, palette, false},                       // 257 colours
      {4, 3, PngKind::kPalette, samples, std::span(palette).first(10), false},  // not RGB triples
  };
  for (const PngPicture& p : refused)
    EXPECT_TRUE(encode_png(p).empty()) << p.width << " " << int(p.kind);
  std::string error;
  // The encoding comes back empty and is refused before a file is opened, so the missing directory
  // plays no part in this error.
  EXPECT_FALSE(write_png_file("/nonexistent-dir/x.png", refused[0], error));
  EXPECT_FALSE(error.empty());
}

TEST(PngFileTest, EncodedBytesWriteTheSameFileAsThePicture) {
  qx_test::TempDir temp{"qx-png"};
  std::vector<uint8_t> grey(4 * 3, 77);
  const PngPicture picture{4, 3, PngKind::kGrey, grey, {}, false};
  // The encoding is made once here and again inside write_png_file(); the comparison below
  // therefore also needs encoding the same picture twice to give the same bytes.
  const std::vector<uint8_t> bytes = encode_png(picture);
  std::string error;
  ASSERT_TRUE(write_png_file(temp.path() + "/p.png", picture, error)) << error;
  ASSERT_TRUE(write_png_bytes(temp.path() + "/b.png", bytes, error)) << error;
  for (const char* name : {"/p.png", "/b.png"}) {
    std::ifstream in(temp.path() + name, std::ios::binary);
    EXPECT_EQ(std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {}), bytes) << name;
  }
  struct Case {
    std::string path;
    std::vector<uint8_t> bytes;
    const char* error;
  };
  // The first case stops at the check for empty bytes, before any file is opened. The second has
  // good bytes but no directory for the temporary file, so its text is the system's own for the
  // failed open.
  const Case refused[] = {
      {temp.path() + "/e.png", {}, "cannot encode the picture as PNG"},
      {temp.path() + "/no/such/dir.png", bytes, "No such file or directory"},
  };
  for (const Case& c : refused) {
    // Cleared so that a message left by the case before cannot pass for this one's.
    error.clear();
    EXPECT_FALSE(write_png_bytes(c.path, c.bytes, error)) << c.path;
    EXPECT_EQ(error, c.error) << c.path;
  }
  // Only p.png and b.png may be there: a temporary file left by a success or a failure, or an
  // e.png from the refused write, would raise the count.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(temp.path()), {}), 2);
}

}  // namespace
}  // namespace platform
