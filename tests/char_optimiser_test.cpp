#include "char_optimiser.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <ostream>
#include <set>
#include <string>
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

// Cells drawn from a pool of characters, counted beside a set of them.
struct CountCase {
  const char* name;
  uint16_t width, height;
  size_t pool;      // distinct characters the cells are drawn from
  size_t expected;  // the count's starting room
  size_t tileset_from_pool, tileset_new, tileset_repeats;
};

const CountCase count_cases[] = {
    // From a table of 16 slots, doubled again and again.
    {"GrowsFromTheSmallestTable", 256, 256, 700, 0, 0, 0, 0},
    {"RoomForAll", 256, 256, 700, 1024, 0, 0, 0},
    {"EveryCellNew", 256, 256, 100000, 1024, 0, 0, 0},
    // Columns of 2 x 45 bytes: the cells of a column are not those of the
    // next one's start.
    {"HeightNotAMultipleOfEight", 200, 45, 300, 0, 0, 0, 0},
    {"WidthNotAMultipleOfEight", 203, 64, 300, 0, 0, 0, 0},
    {"TilesetPartlyAmongTheCells", 128, 128, 260, 0, 5, 7, 3},
    {"TilesetAllAmongTheCells", 128, 128, 260, 64, 9, 0, 2},
    {"TilesetOnly", 7, 7, 1, 0, 1, 250, 3},
};

class DistinctCount : public ::testing::TestWithParam<CountCase> {};

void PrintTo(const CountCase& c, std::ostream* os) { *os << c.name; }

TEST_P(DistinctCount, IsTheSizeOfTheSetOfCellsAndTilesetCharacters) {
  const CountCase& c = GetParam();
  uint32_t state = 12345;
  const auto next = [&state] { return state = state * 1103515245u + 12345u; };
  std::vector<Character> pool(c.pool);
  for (Character& p : pool)
    for (uint8_t& b : p) b = uint8_t(next() >> 16);
  Cells picture(c.width, c.height);
  std::set<Character> model;
  for (size_t i = 0; i < c.width / 8u; ++i)
    for (size_t j = 0; j < c.height / 8u; ++j) {
      const Character& cell = pool[(next() >> 8) % pool.size()];
      picture.set_cell(i, j, cell);
      model.insert(cell);
    }
  std::vector<uint8_t> tileset;
  const auto add = [&](const Character& t) {
    tileset.insert(tileset.end(), t.begin(), t.end());
    model.insert(t);
  };
  for (size_t k = 0; k < c.tileset_from_pool; ++k) add(pool[k]);
  for (size_t k = 0; k < c.tileset_new; ++k) add(character(uint8_t(k)));
  for (size_t k = 0; k < c.tileset_repeats; ++k) {
    Character again;
    std::copy_n(tileset.begin() + std::ptrdiff_t(16 * k), 16, again.begin());
    add(again);
  }
  EXPECT_EQ(count_distinct_chars(picture.picture.data(), c.width, c.height, tileset, c.expected), model.size());
}

INSTANTIATE_TEST_SUITE_P(CharOptimiser, DistinctCount, ::testing::ValuesIn(count_cases),
                         [](const ::testing::TestParamInfo<CountCase>& info) { return std::string(info.param.name); });

TEST(CharOptimiser, DistinctCountOfEmptyAndPartialPictures) {
  Cells empty(160, 144);
  EXPECT_EQ(count_distinct_chars(empty.picture.data(), empty.width, empty.height), 1u);
  Cells none(7, 144);  // no whole cell
  EXPECT_EQ(count_distinct_chars(none.picture.data(), none.width, none.height), 0u);
}

}  // namespace
