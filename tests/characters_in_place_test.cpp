// The numbering of characters in place, on the library's own parts: every
// way of numbering the cells draws the picture back through its map (the
// numbers past a byte and from a base too), and a font of one plane widens
// back to the characters it was made from.
#include <gtest/gtest.h>

#include <vector>

#include "char_optimiser.hpp"
#include "character_depth.hpp"
#include "preview.hpp"

namespace {

// A picture of `cells_wide` x `cells_high` cells drawn from `distinct`
// patterns, each at least once.
Picture picture_of(uint16_t cells_wide, uint16_t cells_high, size_t distinct, uint32_t seed) {
  auto next = [&seed](uint32_t n) { seed = seed * 1103515245u + 12345u; return (seed >> 8) % n; };
  Picture picture = create_picture(uint16_t(8 * cells_wide), uint16_t(8 * cells_high));
  std::vector<uint8_t> patterns(16 * distinct);
  for (auto& b : patterns) b = uint8_t(next(256));
  for (size_t cell = 0; cell < picture.size / 16; ++cell)
    std::copy_n(&patterns[16 * (cell < distinct ? cell : next(uint32_t(distinct)))], 16, &picture.bytes[16 * cell]);
  return picture;
}

struct Way {
  const char* name;
  CellNumbering numbering;
  size_t room;
};

TEST(CharactersInPlace, EveryNumberingDrawsThePictureBack) {
  // 20 x 18 cells of 300 patterns: past a byte, so 2 bytes a number.
  const Picture picture = picture_of(20, 18, 300, 7);
  const Way ways[] = {
      {"rows", {.rows_first = true, .two_byte_numbers = true}, 65536},
      {"columns kept", {.keep_duplicates = true, .two_byte_numbers = true}, 65536},
      {"rows kept from 200", {.rows_first = true, .keep_duplicates = true, .base = 200, .two_byte_numbers = true},
       65536 - 200},
      {"columns from 255", {.base = 255, .two_byte_numbers = true}, 65536 - 255},
  };
  for (const Way& way : ways) {
    const Characters characters = make_characters(picture, {}, way.room, way.numbering);
    ASSERT_EQ(characters.status, Characters::Status::made) << way.name;
    EXPECT_EQ(characters.font_length / 16, way.numbering.keep_duplicates ? 360u : 300u) << way.name;
    EXPECT_EQ(preview_from_characters(characters.map.get(), characters.font.get(), picture.width, picture.height,
                                      way.numbering.base, characters.map_high.get()),
              preview_from_picture(picture))
        << way.name;
  }
}

TEST(CharactersInPlace, RoomCountsEveryKeptCell) {
  const Picture picture = picture_of(4, 4, 3, 11);
  const Characters kept = make_characters(picture, {}, 15, CellNumbering{.keep_duplicates = true});
  EXPECT_EQ(kept.status, Characters::Status::too_many);
  EXPECT_EQ(kept.distinct, 16u);
  const Characters found = make_characters(picture, {}, 3, CellNumbering{.rows_first = true});
  EXPECT_EQ(found.status, Characters::Status::made);
}

TEST(CharactersInPlace, OnePlaneWidensBackToTheLowPlane) {
  HardwareTarget one_bit = hardware::grey_background;
  one_bit.bits_per_pixel = 1;
  const std::vector<uint8_t> characters = {0x81, 0x00, 0x7E, 0x00, 0xFF, 0x00, 0x00, 0x00,
                                           0x18, 0x00, 0x24, 0x00, 0x42, 0x00, 0x99, 0x00};
  const std::vector<uint8_t> planes = characters_for(one_bit, characters);
  EXPECT_EQ(planes, (std::vector<uint8_t>{0x81, 0x7E, 0xFF, 0x00, 0x18, 0x24, 0x42, 0x99}));
  EXPECT_EQ(characters_from(one_bit, planes), characters);
  EXPECT_EQ(characters_for(hardware::grey_background, characters), characters);
}

}  // namespace
