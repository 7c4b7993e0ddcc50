// Sprites, metatiles and tilesets below the command line: objects from
// frames and their mirrored pairs, places from the pivot, colour objects'
// palettes with clear first, blocks of the map, fonts that come first.
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <ostream>
#include <string>
#include <vector>

#include "char_optimiser.hpp"
#include "colour_conversion.hpp"
#include "metatiles.hpp"
#include "picture.hpp"
#include "sprites.hpp"

namespace {

using Bytes = std::vector<uint8_t>;

// A grey picture whose pixel (x, y) has value f(x, y).
template <typename F>
Picture grey_picture(uint16_t width, uint16_t height, F f) {
  Picture picture = create_picture(width, height);
  for (uint32_t y = 0; y < height; ++y)
    for (uint32_t x = 0; x < width; ++x) {
      const unsigned v = f(x, y);
      uint8_t* row = picture.bytes.get() + (x / 8) * 2 * size_t(height) + 2 * y;
      const uint8_t bit = uint8_t(0x80 >> (x % 8));
      if (v & 1) row[0] |= bit;
      if (v & 2) row[1] |= bit;
    }
  return picture;
}

// An 8 x 16 shape with no symmetry: one pixel of value 3 at (1, 2) and the
// bottom half's pixel of value 1 at (6, 12).
unsigned shape(uint32_t x, uint32_t y) { return x == 1 && y == 2 ? 3 : x == 6 && y == 12 ? 1 : 0; }

TEST(Sprites, TallPairMirroredTopToBottomShowsItsBottomCharacterOnTop) {
  // Frame 0 the shape, frame 1 the shape mirrored top to bottom, frame 2
  // mirrored both ways; frame 3 is empty.
  const Picture picture = grey_picture(32, 16, [](uint32_t x, uint32_t y) {
    const uint32_t frame = x / 8, fx = x % 8;
    if (frame == 0) return shape(fx, y);
    if (frame == 1) return shape(fx, 15 - y);
    if (frame == 2) return shape(7 - fx, 15 - y);
    return 0u;
  });
  SpriteOptions options;
  options.frame_width = 8;
  options.frame_height = 16;
  options.tall = true;
  options.flip = true;
  const Sprites sprites = make_grey_sprites(picture, options);
  ASSERT_EQ(sprites.status, Sprites::Status::made);
  EXPECT_EQ(sprites.characters, 2u);  // one pair
  ASSERT_EQ(sprites.frames.size(), 4u);
  EXPECT_EQ(sprites.frames[1].objects.at(0).attributes, 0x40);
  EXPECT_EQ(sprites.frames[2].objects.at(0).attributes, 0x60);
  EXPECT_TRUE(sprites.frames[3].objects.empty());
  for (size_t f = 0; f < 3; ++f) EXPECT_EQ(sprites.frames[f].objects[0].character, 0) << f;
  // Without --flip each mirror is a pair of its own, at even numbers.
  options.flip = false;
  const Sprites plain = make_grey_sprites(picture, options);
  EXPECT_EQ(plain.characters, 6u);
  EXPECT_EQ(plain.frames[2].objects[0].character, 4);
}

TEST(Sprites, PlacesCountFromThePivotAndStopPastASignedByte) {
  const Picture picture = grey_picture(256, 8, [](uint32_t, uint32_t) { return 1u; });
  SpriteOptions options;
  options.frame_width = 136;  // cells at 0 to 128 from the pivot at 0
  options.frame_height = 8;
  const Sprites far = make_grey_sprites(picture, options);
  EXPECT_EQ(far.status, Sprites::Status::too_far);
  EXPECT_EQ(far.far_dx, 128);
  options.pivot_x = 8;  // now -8 to 120
  const Sprites near = make_grey_sprites(picture, options);
  ASSERT_EQ(near.status, Sprites::Status::made);
  ASSERT_EQ(near.frames.size(), 1u);  // the second frame would pass the picture's right
  EXPECT_EQ(near.frames[0].objects.front().dx, -8);
  EXPECT_EQ(near.frames[0].objects.back().dx, 120);
  EXPECT_EQ(near.frames[0].most_on_a_line, 17u);
}

// Objects' places from the pivot (dy) and how many share the busiest line.
struct LineCase {
  const char* name;
  bool tall;
  std::vector<int32_t> tops;
  uint32_t most;
};

const LineCase line_cases[] = {
    {"NoObjects", false, {}, 0},
    {"OneRowOfEleven", false, std::vector<int32_t>(11, 0), 11},
    {"SmallObjectsEightApartShareNoLine", false, {0, 8, 16, 8}, 2},
    {"SmallObjectsOverlapOnSevenLines", false, {0, 1}, 2},
    // A tall object covers 16 lines: one 8 below it shares its lower half.
    {"TallObjectsEightApartShareLines", true, {0, 8}, 2},
    {"TallObjectsOverlapOnTheirLastLine", true, {-16, -1, 14}, 2},
    {"TallObjectsSixteenApartShareNoLine", true, {0, 16, 32}, 1},
    {"TallObjectsStackedThreeDeep", true, {0, 5, 10, 20}, 3},
    {"PlacesAtBothEndsOfASignedByte", true, {-128, 127, 120, -120}, 2},
};

void PrintTo(const LineCase& c, std::ostream* os) { *os << c.name; }

class MostOnALine : public ::testing::TestWithParam<LineCase> {};

TEST_P(MostOnALine, CountsEveryLineAnObjectCovers) {
  const LineCase& c = GetParam();
  std::vector<SpriteObject> objects;
  for (int32_t dy : c.tops) objects.push_back(SpriteObject{dy, 0, 0, 0});
  EXPECT_EQ(most_on_a_line(objects, c.tall), c.most);
}

INSTANTIATE_TEST_SUITE_P(Sprites, MostOnALine, ::testing::ValuesIn(line_cases),
                         [](const ::testing::TestParamInfo<LineCase>& info) { return std::string(info.param.name); });

TEST(Sprites, TallObjectsOfOneRowOfAFrameShareItsSixteenLines) {
  // Two frames of 96 x 32: the first with a row of 12 tall objects, the
  // second with 6 and 5 in its two rows.
  const Picture picture = grey_picture(192, 32, [](uint32_t x, uint32_t y) {
    if (x < 96) return y < 16 ? 1u : 0u;
    return (y < 16 && x < 96 + 48) || (y >= 16 && x < 96 + 40) ? 2u : 0u;
  });
  SpriteOptions options;
  options.frame_width = 96;
  options.frame_height = 32;
  options.tall = true;
  options.pivot_y = 16;
  const Sprites sprites = make_grey_sprites(picture, options);
  ASSERT_EQ(sprites.status, Sprites::Status::made);
  ASSERT_EQ(sprites.frames.size(), 2u);
  EXPECT_EQ(sprites.frames[0].objects.size(), 12u);
  EXPECT_EQ(sprites.frames[0].most_on_a_line, 12u);
  EXPECT_EQ(sprites.frames[1].objects.size(), 11u);
  EXPECT_EQ(sprites.frames[1].most_on_a_line, 6u);
}

TEST(Sprites, ColourObjectsKeepClearAtIndexZeroOfEachPalette) {
  // One object: clear, red, blue, white in columns; pixels left clear stay 0.
  constexpr uint16_t red = 0x001F, blue = 0x7C00, white = 0x7FFF;
  ColourPicture picture = create_colour_picture(8, 8);
  for (size_t y = 0; y < 8; ++y)
    for (size_t x = 1; x < 8; ++x)
      picture.pixels[y * 8 + x] = ColourPicture::held(x < 3 ? red : x < 5 ? blue : white);
  SpriteOptions options;
  const Sprites sprites = make_colour_sprites(picture, options);
  ASSERT_EQ(sprites.status, Sprites::Status::made);
  ASSERT_EQ(sprites.packing.palettes.size(), 1u);
  EXPECT_EQ(sprites.packing.palettes[0].colours, (std::array<uint16_t, 4>{0, white, red, blue}));
  // Row: x 0 clear (0), 1-2 red (2), 3-4 blue (3), 5-7 white (1).
  ASSERT_EQ(sprites.font.size(), 16u);
  EXPECT_EQ(sprites.font[0], 0b00011111);  // bit 0 of each index
  EXPECT_EQ(sprites.font[1], 0b01111000);  // bit 1
  // White drawn is not clear: a fully white object is an object.
  ColourPicture whites = create_colour_picture(8, 8);
  for (size_t k = 0; k < 64; ++k) whites.pixels[k] = ColourPicture::held(white);
  EXPECT_EQ(make_colour_sprites(whites, options).objects, 1u);
}

TEST(Metatiles, BlocksAreTheSameOnlyWithTheSameAttributes) {
  // 4 x 2 cells in blocks of 2 x 1: blocks (0,1) (0,1) with other
  // attributes, (0,1) again.
  std::vector<MapEntry> map{{0, 0}, {1, 0}, {0, 0}, {1, 0x20}, {0, 0}, {1, 0}, {2, 0}, {3, 0}};
  const Metatiles grey = make_metatiles(map.data(), 4, 2, 2, 1, false);
  EXPECT_EQ(grey.count, 2u);
  EXPECT_EQ(grey.block_map, (std::vector<uint32_t>{0, 0, 0, 1}));
  EXPECT_EQ(grey.definitions, (Bytes{0, 1, 2, 3}));
  const Metatiles colour = make_metatiles(map.data(), 4, 2, 2, 1, true);
  EXPECT_EQ(colour.count, 3u);
  EXPECT_EQ(colour.block_map, (std::vector<uint32_t>{0, 1, 0, 2}));
  EXPECT_EQ(colour.definitions, (Bytes{0, 1, 0, 0, 0, 1, 0, 0x20, 2, 3, 0, 0}));
  EXPECT_EQ(colour.number_size(), 1u);
}

TEST(Metatiles, PastTwoHundredAndFiftySixBlocksTheMapTakesTwoBytes) {
  std::vector<MapEntry> map(257);
  for (size_t k = 0; k < map.size(); ++k) map[k] = MapEntry{uint8_t(k), uint8_t(k >> 8)};
  EXPECT_EQ(make_metatiles(map.data(), 257, 1, 1, 1, true).number_size(), 2u);
  EXPECT_EQ(make_metatiles(map.data(), 256, 1, 1, 1, true).number_size(), 1u);
}

TEST(Metatiles, ABlockMapNumbersAtMost65536Blocks) {
  // Blocks of 2 x 1 cells, block k the characters (k, k >> 8) with the
  // attributes (k >> 16, 0): all different.
  const auto blocks = [](size_t count) {
    std::vector<MapEntry> map;
    for (size_t k = 0; k < count; ++k) {
      map.push_back(MapEntry{uint8_t(k), uint8_t(k >> 16)});
      map.push_back(MapEntry{uint8_t(k >> 8), 0});
    }
    return map;
  };
  const std::vector<MapEntry> all = blocks(65536), over = blocks(65537);
  const Metatiles fits = make_metatiles(all.data(), all.size(), 1, 2, 1, true);
  EXPECT_EQ(fits.status, Metatiles::Status::made);
  EXPECT_EQ(fits.count, 65536u);
  EXPECT_EQ(fits.block_map.back(), 65535u);
  EXPECT_EQ(fits.definitions.size(), 4u * 65536);
  const Metatiles refused = make_metatiles(over.data(), over.size(), 1, 2, 1, true);
  EXPECT_EQ(refused.status, Metatiles::Status::too_many);
  EXPECT_EQ(refused.count, 65537u);
}

TEST(Tileset, ItsCharactersKeepTheirNumbersAndTheFirstOfARepeatIsFound) {
  // The tileset: character A, B, A again. The picture: B, C, A.
  const auto character = [](uint8_t fill) { return Bytes(16, fill); };
  Bytes tileset;
  for (uint8_t fill : {0x11, 0x22, 0x11}) {
    const Bytes c = character(fill);
    tileset.insert(tileset.end(), c.begin(), c.end());
  }
  Picture picture = create_picture(24, 8);
  const uint8_t fills[3] = {0x22, 0x33, 0x11};
  for (size_t column = 0; column < 3; ++column) std::memset(picture.bytes.get() + 16 * column, fills[column], 16);
  const Characters made = make_characters(picture, tileset);
  ASSERT_EQ(made.status, Characters::Status::made);
  EXPECT_EQ(made.map[0].character, 1);
  EXPECT_EQ(made.map[1].character, 3);
  EXPECT_EQ(made.map[2].character, 0);
  EXPECT_EQ(made.font_length, 64u);
  EXPECT_EQ(Bytes(made.font.get(), made.font.get() + 48), tileset);
}

}  // namespace
