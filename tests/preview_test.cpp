#include "preview.hpp"

#include <gtest/gtest.h>

#include <vector>

#include "char_optimiser.hpp"

namespace {

// Drawn from the characters or from the picture, a preview shows the
// same pixels, for pictures with partial cells too.
TEST(Preview, CharactersShowWhatTheScreenHolds) {
  uint32_t seed = 99;
  auto next = [&seed](uint32_t n) { seed = seed * 1103515245u + 12345u; return (seed >> 8) % n; };
  for (int round = 0; round < 50; ++round) {
    const uint16_t w = uint16_t(8 * (1 + next(12))), h = uint16_t(8 * (1 + next(10)));
    Picture picture = create_picture(w, h);
    // A few distinct characters, so that the font holds them all.
    std::vector<uint8_t> patterns(16 * 6);
    for (auto& b : patterns) b = uint8_t(next(256));
    for (size_t cell = 0; cell < picture.size / 16; ++cell)
      std::copy_n(&patterns[16 * next(6)], 16, &picture.bytes[16 * cell]);
    std::vector<MapEntry> map(map_size_for(w, h));
    std::vector<uint8_t> font(font_buffer_size);
    uint16_t font_length = 0;
    ASSERT_TRUE(optimise_chars(picture.bytes.get(), w, h, map.data(), font.data(), font_length));
    ASSERT_EQ(preview_from_characters(map.data(), font.data(), w, h), preview_from_picture(picture)) << round;
  }
}

TEST(Preview, ValuesAreFourGreysFromWhite) {
  Picture picture = create_picture(8, 8);
  picture.bytes[0] = 0b0101'0000;  // row 0, plane 0
  picture.bytes[1] = 0b0011'0000;  // row 0, plane 1
  const std::vector<uint8_t> greys = preview_from_picture(picture);
  EXPECT_EQ(std::vector<uint8_t>(greys.begin(), greys.begin() + 4), (std::vector<uint8_t>{255, 170, 85, 0}));
}

TEST(Preview, PastTheLastWholeCellIsWhite) {
  // 12 x 9: the map holds one cell; the rest of the picture shows white.
  const std::vector<MapEntry> map{MapEntry{}};
  std::vector<uint8_t> font(16, 0xFF);
  const std::vector<uint8_t> greys = preview_from_characters(map.data(), font.data(), 12, 9);
  for (size_t y = 0; y < 9; ++y)
    for (size_t x = 0; x < 12; ++x) ASSERT_EQ(greys[y * 12 + x], x < 8 && y < 8 ? 0 : 255) << x << "," << y;
}

}  // namespace
