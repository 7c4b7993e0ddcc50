#include "char_optimiser.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <vector>

#include "picture.hpp"

namespace {

using Character = std::array<uint8_t, 16>;

struct Cells {
  uint16_t width, height;
  std::vector<uint8_t> picture;  // as the picture holds it: character columns
  std::vector<MapEntry> map;
  std::array<uint8_t, 4096> font{};
  uint16_t font_length = 0;
  Cells(uint16_t w, uint16_t h)
      : width(w), height(h), picture(picture_size(w, h)), map(map_size_for(w, h)) {}
  void set_cell(size_t i, size_t j, const Character& c) {
    std::copy(c.begin(), c.end(), picture.begin() + i * 2 * height + 16 * j);
  }
  bool optimise() { return optimise_chars(picture.data(), width, height, map.data(), font.data(), font_length); }
  // The map's character numbers, row by row; a grey picture's entries
  // carry no attributes, which is checked here.
  std::vector<uint8_t> numbers() const {
    std::vector<uint8_t> out;
    for (const MapEntry& entry : map) {
      EXPECT_EQ(entry.attributes, 0);
      out.push_back(entry.character);
    }
    return out;
  }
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
  Cells p(16, 16);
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
  EXPECT_EQ(p.numbers(), (std::vector<uint8_t>{0, 2, 1, 0}));
}

TEST(CharOptimiser, EmptyPictureIsOneZeroCharacter) {
  Cells p(160, 144);
  ASSERT_TRUE(p.optimise());
  EXPECT_EQ(p.font_length, 16);
  EXPECT_EQ(p.font_char(0), Character{});
  EXPECT_EQ(p.numbers(), std::vector<uint8_t>(360, 0));
}

TEST(CharOptimiser, NoCellsBelowEightPixels) {
  Cells p(7, 144);
  EXPECT_EQ(p.map.size(), 0u);
  ASSERT_TRUE(p.optimise());
  EXPECT_EQ(p.font_length, 0);
}

TEST(CharOptimiser, RowsPastTheLastCellAreNotPartOfAnyCharacter) {
  Cells p(8, 12);  // columns 24 bytes apart; rows 8 to 11 belong to no cell
  std::fill(p.picture.begin() + 16, p.picture.end(), uint8_t{0xFF});
  ASSERT_TRUE(p.optimise());
  EXPECT_EQ(p.font_length, 16);
  EXPECT_EQ(p.font_char(0), Character{});
}

// Cells in scan order: the first `count` hold characters of their own, the
// rest repeat the first cell's character.
Cells distinct(uint16_t w, uint16_t h, size_t count) {
  Cells p(w, h);
  size_t n = 0;
  for (size_t i = 0; i < size_t(w / 8); ++i)
    for (size_t j = 0; j < size_t(h / 8); ++j, ++n) {
      const size_t k = n < count ? n : 0;
      p.set_cell(i, j, Character{uint8_t(k), uint8_t(k >> 8), 1});
    }
  return p;
}

TEST(CharOptimiser, ExactlyTwoHundredFiftySixCharacters) {
  Cells p = distinct(8 * 20, 8 * 20, 256);
  ASSERT_TRUE(p.optimise());
  EXPECT_EQ(p.font_length, 4096);
  EXPECT_EQ(p.map[20].character, 1);   // cell (0, 1), visited second
  EXPECT_EQ(p.map[1].character, 20);   // cell (1, 0), visited 21st
  EXPECT_EQ(p.map[399].character, 0);  // a repeat of the first character
}

TEST(CharOptimiser, TwoHundredFiftySeventhCharacterFails) {
  Cells p = distinct(8 * 20, 8 * 20, 257);
  EXPECT_FALSE(p.optimise());
  EXPECT_EQ(p.font_length, 4096);
}

TEST(CharOptimiser, FullFontStillFindsKnownCharacters) {
  Cells p = distinct(8 * 16, 8 * 17, 256);  // 16 cells after the font is full
  ASSERT_TRUE(p.optimise());
  EXPECT_EQ(p.font_length, 4096);
  EXPECT_EQ(p.map[16 * 16 + 15].character, 0);
}

// The search as a plain linear scan over the stored characters: the
// optimiser's results must be these, byte for byte.
bool optimise_linearly(const Cells& p, std::vector<uint8_t>& map, std::array<uint8_t, 4096>& font,
                       uint16_t& font_length) {
  const size_t columns = p.width / 8, rows = p.height / 8;
  for (size_t i = 0; i < columns; ++i) {
    for (size_t j = 0; j < rows; ++j) {
      const uint8_t* cell = p.picture.data() + i * 2 * p.height + 16 * j;
      size_t k = 0;
      while (k < font_length / 16u && std::memcmp(font.data() + 16 * k, cell, 16) != 0) ++k;
      if (k == font_length / 16u) {
        if (font_length == 4096) return false;
        std::memcpy(font.data() + font_length, cell, 16);
        font_length = uint16_t(font_length + 16);
      }
      map[columns * j + i] = uint8_t(k);
    }
  }
  return true;
}

// Random pictures: few or many distinct characters (past 256 too), cells
// that differ in one byte only, repeats far apart.
TEST(CharOptimiser, HashedSearchEqualsLinearSearch) {
  uint32_t seed = 4242;
  auto next = [&seed](uint32_t n) { seed = seed * 1103515245u + 12345u; return (seed >> 8) % n; };
  for (int round = 0; round < 200; ++round) {
    const uint16_t w = uint16_t(8 * (1 + next(40))), h = uint16_t(8 * (1 + next(30)));
    Cells p(w, h);
    const uint32_t kinds = 1 + next(round % 2 ? 400 : 60);
    for (size_t i = 0; i < size_t(w / 8); ++i)
      for (size_t j = 0; j < size_t(h / 8); ++j) {
        const uint32_t kind = next(kinds);
        Character c{};
        c[kind % 16] = uint8_t(kind);  // near-equal characters
        c[15 - kind % 16] ^= uint8_t(kind >> 4);
        p.set_cell(i, j, c);
      }
    std::vector<uint8_t> map(p.map.size());
    std::array<uint8_t, 4096> font{};
    uint16_t font_length = 0;
    const bool fitted = optimise_linearly(p, map, font, font_length);
    ASSERT_EQ(p.optimise(), fitted) << round;
    ASSERT_EQ(p.font_length, font_length) << round;
    ASSERT_TRUE(std::equal(font.begin(), font.begin() + font_length, p.font.begin())) << round;
    if (fitted) {
      ASSERT_EQ(p.numbers(), map) << round;
    }
  }
}

}  // namespace

namespace {

// The count goes on past what a font holds: a picture of 64 x 64 cells with
// 3,000 distinct characters (each repeated once more further on) has 3,000,
// whatever the table had to grow to on the way.
TEST(CharOptimiser, DistinctCharactersAreCountedPastTheFont) {
  Cells picture(512, 512);
  for (size_t n = 0; n < 64 * 64; ++n) {
    const size_t k = n < 3000 ? n : n - 3000;  // the last 1,096 cells repeat earlier ones
    Character c{};
    c[0] = uint8_t(k);
    c[15] = uint8_t(k >> 8);
    picture.set_cell(n / 64, n % 64, c);
  }
  EXPECT_EQ(count_distinct_chars(picture.picture.data(), picture.width, picture.height), 3000u);
  EXPECT_FALSE(picture.optimise());
}

TEST(CharOptimiser, DistinctCountOfEmptyAndPartialPictures) {
  Cells empty(160, 144);
  EXPECT_EQ(count_distinct_chars(empty.picture.data(), empty.width, empty.height), 1u);
  Cells none(7, 144);  // no whole cell
  EXPECT_EQ(count_distinct_chars(none.picture.data(), none.width, none.height), 0u);
}

}  // namespace
