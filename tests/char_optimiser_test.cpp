#include "char_optimiser.hpp"

#include <gtest/gtest.h>

#include <array>
#include <vector>

#include "screen_buffer.hpp"

namespace {

using Character = std::array<uint8_t, 16>;

struct Picture {
  uint16_t width, height;
  std::vector<uint8_t> screen;
  std::vector<uint8_t> map;
  std::array<uint8_t, 4096> font{};
  uint16_t font_length = 0;
  Picture(uint16_t w, uint16_t h)
      : width(w), height(h), screen(screen_buffer_size(w, h)), map(map_size_for(w, h)) {}
  void set_cell(size_t i, size_t j, const Character& c) {
    std::copy(c.begin(), c.end(), screen.begin() + i * 2 * height + 16 * j);
  }
  bool optimise() { return optimise_chars(screen.data(), width, height, map.data(), font.data(), font_length); }
  Character font_char(size_t k) const {
    Character c;
    std::copy_n(font.begin() + 16 * k, 16, c.begin());
    return c;
  }
};

Character character(uint8_t seed) {
  Character c{};
  for (size_t k = 0; k < c.size(); ++k) c[k] = uint8_t(seed * 31 + k * 7);
  return c;
}

TEST(CharOptimiser, NumbersFollowColumnOrderMapFollowsRows) {
  Picture p(16, 16);
  const Character P = character(1), Q = character(2), R = character(3);
  p.set_cell(0, 0, P);
  p.set_cell(1, 0, Q);
  p.set_cell(0, 1, R);
  p.set_cell(1, 1, P);
  ASSERT_TRUE(p.optimise());
  EXPECT_EQ(p.font_length, 48);
  EXPECT_EQ(p.font_char(0), P);
  EXPECT_EQ(p.font_char(1), R);
  EXPECT_EQ(p.font_char(2), Q);
  EXPECT_EQ(p.map, (std::vector<uint8_t>{0, 2, 1, 0}));
}

TEST(CharOptimiser, EmptyPictureIsOneZeroCharacter) {
  Picture p(160, 144);
  ASSERT_TRUE(p.optimise());
  EXPECT_EQ(p.font_length, 16);
  EXPECT_EQ(p.font_char(0), Character{});
  EXPECT_EQ(p.map, std::vector<uint8_t>(360, 0));
}

TEST(CharOptimiser, NoCellsBelowEightPixels) {
  Picture p(7, 144);
  EXPECT_EQ(p.map.size(), 0u);
  ASSERT_TRUE(p.optimise());
  EXPECT_EQ(p.font_length, 0);
}

TEST(CharOptimiser, RowsPastTheLastCellAreNotPartOfAnyCharacter) {
  Picture p(8, 12);  // columns 24 bytes apart; rows 8 to 11 belong to no cell
  std::fill(p.screen.begin() + 16, p.screen.end(), uint8_t{0xFF});
  ASSERT_TRUE(p.optimise());
  EXPECT_EQ(p.font_length, 16);
  EXPECT_EQ(p.font_char(0), Character{});
}

// Cells in scan order: the first `count` hold characters of their own, the
// rest repeat the first cell's character.
Picture distinct(uint16_t w, uint16_t h, size_t count) {
  Picture p(w, h);
  size_t n = 0;
  for (size_t i = 0; i < size_t(w / 8); ++i)
    for (size_t j = 0; j < size_t(h / 8); ++j, ++n) {
      const size_t k = n < count ? n : 0;
      p.set_cell(i, j, Character{uint8_t(k), uint8_t(k >> 8), 1});
    }
  return p;
}

TEST(CharOptimiser, ExactlyTwoHundredFiftySixCharacters) {
  Picture p = distinct(8 * 20, 8 * 20, 256);
  ASSERT_TRUE(p.optimise());
  EXPECT_EQ(p.font_length, 4096);
  EXPECT_EQ(p.map[20], 1);   // cell (0, 1), visited second
  EXPECT_EQ(p.map[1], 20);   // cell (1, 0), visited 21st
  EXPECT_EQ(p.map[399], 0);  // a repeat of the first character
}

TEST(CharOptimiser, TwoHundredFiftySeventhCharacterFails) {
  Picture p = distinct(8 * 20, 8 * 20, 257);
  EXPECT_FALSE(p.optimise());
  EXPECT_EQ(p.font_length, 4096);
}

TEST(CharOptimiser, FullFontStillFindsKnownCharacters) {
  Picture p = distinct(8 * 16, 8 * 17, 256);  // 16 cells after the font is full
  ASSERT_TRUE(p.optimise());
  EXPECT_EQ(p.font_length, 4096);
  EXPECT_EQ(p.map[16 * 16 + 15], 0);
}

}  // namespace
