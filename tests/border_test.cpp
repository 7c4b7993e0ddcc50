// Super Game Boy borders: the packer at 15 colours a palette against every
// partition, the tiles' SNES layout and mirrors, and the preview and the
// transfer block drawn back against the picture.
#include "border.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <set>
#include <vector>

#include "colour15.hpp"
#include "palette_pictures.hpp"

namespace {

using BorderSet = ColourSetOf<most_border_colours>;
using Colours = std::set<uint16_t>;

// The colours must be distinct, because sorting keeps duplicates as separate entries.
BorderSet border_set(std::vector<uint16_t> colours) {
  std::sort(colours.begin(), colours.end());
  BorderSet set;
  for (uint16_t c : colours) set.colours[set.count++] = c;
  return set;
}

// Going through std::set puts cells and palettes in the same numeric order, which std::includes
// needs; a palette's own order is lighter first.
Colours colours_of(const BorderSet& s) { return Colours(s.colours.begin(), s.colours.begin() + s.count); }
Colours colours_of(const BorderPalette& p) { return Colours(p.colours.begin(), p.colours.begin() + p.count); }

// The fewest palettes of 15, from every partition of the distinct sets.
size_t fewest_by_partition(const std::vector<BorderSet>& cells) {
  std::vector<Colours> sets;
  for (const BorderSet& cell : cells)
    if (std::find(sets.begin(), sets.end(), colours_of(cell)) == sets.end()) sets.push_back(colours_of(cell));
  // One palette for each distinct set always works, so the search starts from that count and only
  // looks for fewer.
  size_t best = sets.size();
  std::vector<Colours> blocks;
  // Set k joins each open block in turn, then opens a new one, so no partition comes up twice. For
  // sets A, B and C it tries ABC, AB|C, AC|B and A|BC; A|B|C is cut, as three blocks don't beat
  // the starting best of 3.
  auto walk = [&](auto&& self, size_t k) -> void {
    // The number of blocks never falls further down, so this branch can't improve on `best`.
    // Coming before the end test, it also means that a partition which gets there is a strict
    // improvement.
    if (blocks.size() >= best) return;
    if (k == sets.size()) {
      best = blocks.size();
      return;
    }
    for (size_t b = 0; b < blocks.size(); ++b) {
      Colours u = blocks[b];
      u.insert(sets[k].begin(), sets[k].end());
      // Blocks only grow as sets are added, so a union over the limit can be dropped at once.
      if (u.size() > most_border_colours) continue;
      const Colours saved = blocks[b];
      blocks[b] = u;
      self(self, k + 1);
      blocks[b] = saved;
    }
    blocks.push_back(sets[k]);
    self(self, k + 1);
    blocks.pop_back();
  };
  walk(walk, 0);
  return best;
}

// Each round has 4 to 9 distinct cells, which keeps the brute force quick: nine sets have 21147
// partitions. The seed is fixed, but std::shuffle may use the engine differently in another
// standard library, so the cases can differ there.
TEST(BorderPalettes, MatchBruteForceOnSmallInstances) {
  std::mt19937 rng(15);
  for (int round = 0; round < 60; ++round) {
    const std::vector<uint16_t> pool = palette_pictures::colour_pool(rng, 18 + round % 12);
    std::vector<BorderSet> cells;
    const size_t distinct = 4 + round % 6;
    for (size_t k = 0; k < distinct; ++k) {
      std::vector<uint16_t> colours = pool;
      std::shuffle(colours.begin(), colours.end(), rng);
      // Gives 3 to 13 colours, so a single cell always fits in a palette of 15.
      colours.resize(3 + rng() % 11);
      cells.push_back(border_set(colours));
    }
    // Repeats of the first cells must not change the palette count; the brute force drops them
    // before it searches.
    for (size_t k = 0; k < 20; ++k) cells.push_back(cells[rng() % distinct]);
    const auto packing = pack_palettes_of<most_border_colours>(cells, 3);
    ASSERT_TRUE(packing.proven) << round;
    ASSERT_EQ(packing.palettes.size(), fewest_by_partition(cells)) << round;
    for (size_t i = 0; i < cells.size(); ++i) {
      const Colours palette = colours_of(packing.palettes[packing.cell_palette[i]]);
      const Colours cell = colours_of(cells[i]);
      EXPECT_TRUE(std::includes(palette.begin(), palette.end(), cell.begin(), cell.end())) << round << " cell " << i;
      // A palette index of 3 or more must go with exactly one entry in `past_limit`. The packing
      // may need more than three palettes, and each cell still has its index checked.
      EXPECT_EQ(packing.cell_palette[i] >= 3, std::count(packing.past_limit.begin(), packing.past_limit.end(), i) == 1);
    }
    for (const BorderPalette& p : packing.palettes)
      for (size_t k = 1; k < p.count; ++k) EXPECT_TRUE(lighter_first(p.colours[k - 1], p.colours[k])) << round;
  }
}

TEST(BorderPalettes, FifteenColoursFillOnePaletteAndASixteenthOpensAnother) {
  std::mt19937 rng(3);
  const std::vector<uint16_t> pool = palette_pictures::colour_pool(rng, 16);
  // The cells below take colours 0 to 7 and 7 to 14. They share colour 7, so the union is 8 + 8 -
  // 1 = 15.
  const std::vector<uint16_t> fifteen(pool.begin(), pool.begin() + 15);
  // Cells of 8 colours each that together use 15: one palette.
  const auto one = pack_palettes_of<most_border_colours>(
      {border_set({fifteen.begin(), fifteen.begin() + 8}), border_set({fifteen.begin() + 7, fifteen.end()})}, 3);
  EXPECT_EQ(one.palettes.size(), 1u);
  EXPECT_EQ(one.palettes[0].count, 15);
  // These halves share no colour, so joining them would take 8 + 8 = 16, one over the limit.
  const auto two = pack_palettes_of<most_border_colours>(
      {border_set({pool.begin(), pool.begin() + 8}), border_set({pool.begin() + 8, pool.end()})}, 3);
  EXPECT_EQ(two.palettes.size(), 2u) << "16 colours in all";
}

// A 256 x 224 colour picture, all clear.
ColourPicture clear_border() { return create_colour_picture(border::width, border::height); }

// `column` and `row` count cells of 8 pixels. A negative entry leaves the pixel as it was, while 0
// is drawn as a colour. Cell (1, 1) starts at pixel 8 * 256 + 8 = 2056.
void draw_cell(ColourPicture& picture, size_t column, size_t row, const std::array<int, 64>& colours) {
  for (size_t y = 0; y < 8; ++y)
    for (size_t x = 0; x < 8; ++x)
      if (const int c = colours[8 * y + x]; c >= 0)
        picture.pixels[(8 * row + y) * border::width + 8 * column + x] = ColourPicture::held(uint16_t(c));
}

TEST(BorderTiles, FourPlanesInTheSnesLayoutAfterTheClearTile) {
  ColourPicture picture = clear_border();
  // One cell: the top left pixel the lightest colour (value 1), the pixel
  // to its right the 15th (value 15); the rest clear.
  std::vector<uint16_t> colours;
  // 0x0421 is one step in each of the three 5-bit channels, so these are greys from 31 down to 17
  // (0x4631), with no borrow between channels.
  for (uint16_t k = 0; k < 15; ++k) colours.push_back(uint16_t(0x7FFF - 0x0421 * k));  // lighter first
  std::array<int, 64> cell;
  cell.fill(-1);
  cell[0] = colours[0];
  cell[1] = colours[14];
  // All 15 colours must occur in the picture, or `colours[14]` would not be the palette's 15th and
  // get value 15.
  for (size_t k = 1; k < 14; ++k) cell[8 + k] = colours[k];  // the rest, in rows 1 and 2
  draw_cell(picture, 0, 0, cell);
  const Border made = make_border(picture);
  ASSERT_EQ(made.status, Border::Status::made);
  ASSERT_EQ(made.characters.font_length, 2 * border::tile_bytes);
  const uint8_t* clear = made.characters.font.get();
  EXPECT_TRUE(std::all_of(clear, clear + border::tile_bytes, [](uint8_t b) { return b == 0; }));
  const uint8_t* tile = clear + border::tile_bytes;
  // Row 0: value 1 at bit 7 (plane 0 only), value 15 at bit 6 (every plane).
  EXPECT_EQ(tile[0], 0xC0);
  // Planes 0 and 1 alternate by row in the first 16 bytes, planes 2 and 3 in the next 16, so row 0
  // is bytes 0, 1, 16 and 17. Only value 15 reaches planes 1 to 3, hence 0x40 in each.
  EXPECT_EQ(tile[1], 0x40);
  EXPECT_EQ(tile[16], 0x40);
  EXPECT_EQ(tile[17], 0x40);
  EXPECT_EQ(made.characters.map[0].character, 1);
  EXPECT_EQ(made.characters.map[0].attributes, 4 << 2);  // palette 4, not mirrored
  EXPECT_EQ(made.characters.map[1].character, 0);
}

TEST(BorderTiles, MirroredCellsShareATileAndNoCellClearLeavesTileZeroDrawn) {
  ColourPicture picture = clear_border();
  std::mt19937 rng(7);
  std::array<int, 64> cell;
  // Yields 0, 0x1234 or 0x2468, never a negative number, so no pixel of any cell stays clear.
  for (int& c : cell) c = int(rng() % 3) * 0x1234 % 0x8000;
  for (size_t row = 0; row < border::rows; ++row)
    for (size_t column = 0; column < border::columns; ++column) {
      std::array<int, 64> shown;
      const bool x = column % 2, y = row % 2;
      // Odd columns read the pattern right to left and odd rows bottom to top, so cell (0, 0)
      // shows it unmirrored.
      for (size_t k = 0; k < 64; ++k) shown[k] = cell[8 * (y ? 7 - k / 8 : k / 8) + (x ? 7 - k % 8 : k % 8)];
      draw_cell(picture, column, row, shown);
    }
  const Border made = make_border(picture);
  ASSERT_EQ(made.status, Border::Status::made);
  EXPECT_EQ(made.characters.font_length, border::tile_bytes) << "one tile, no clear one";
  for (size_t row = 0; row < border::rows; ++row)
    for (size_t column = 0; column < border::columns; ++column) {
      const MapEntry entry = made.characters.map[row * border::columns + column];
      EXPECT_EQ(entry.character, 0);
      // 0x40 mirrors left to right and 0x80 top to bottom; cell (1, 1) has both, 0x10 | 0x40 |
      // 0x80 = 0xD0.
      EXPECT_EQ(entry.attributes, (4 << 2) | (column % 2 ? 0x40 : 0) | (row % 2 ? 0x80 : 0)) << column << "," << row;
    }
  // Every pixel is drawn, so the whole Game Boy screen area counts as covered.
  EXPECT_EQ(made.covering, 160u * 144u);
}

TEST(BorderPreview, DrawsThePictureBackWithTheBackdropWhereClear) {
  std::mt19937 rng(11);
  ColourPicture picture = clear_border();
  std::vector<uint16_t> colours = palette_pictures::colour_pool(rng, 40);
  // Cells from a few patterns, each of one band's colours, drawn mirrored at random.
  std::vector<std::array<int, 64>> patterns(12);
  // Pattern p draws from band p % 3, which is 13 neighbouring colours of the pool (0 to 12, 13 to
  // 25 or 26 to 38). A band thus fits in one palette and the picture in three. About a quarter of
  // the pixels are clear.
  for (size_t p = 0; p < patterns.size(); ++p)
    for (int& c : patterns[p]) c = rng() % 4 == 0 ? -1 : colours[(p % 3) * 13 + rng() % 13];
  for (size_t row = 0; row < border::rows; ++row)
    for (size_t column = 0; column < border::columns; ++column) {
      if (rng() % 5 == 0) continue;
      // Rows 0 to 9, 10 to 19 and 20 to 27 give bands 0, 1 and 2. Adding a multiple of 3 changes
      // the pattern but keeps p % 3, up to 2 + 9 = 11.
      const std::array<int, 64>& cell = patterns[row / 10 + 3 * (rng() % 4)];  // its band's colours
      const bool x = rng() & 1, y = rng() & 1;
      std::array<int, 64> shown;
      for (size_t k = 0; k < 64; ++k) shown[k] = cell[8 * (y ? 7 - k / 8 : k / 8) + (x ? 7 - k % 8 : k % 8)];
      draw_cell(picture, column, row, shown);
    }
  const Border made = make_border(picture);
  ASSERT_EQ(made.status, Border::Status::made);
  const uint32_t backdrop = 0x123456;
  const std::vector<uint8_t> rgb =
      preview_from_border(made.characters.map.get(), made.characters.font.get(), made.packing.palettes, backdrop);
  for (size_t y = 0; y < border::height; ++y)
    for (size_t x = 0; x < border::width; ++x) {
      const uint8_t* p = &rgb[3 * (y * border::width + x)];
      if (picture.clear_at(x, y)) {
        ASSERT_EQ((p[0] << 16) | (p[1] << 8) | p[2], 0x123456) << x << "," << y;
      } else {
        const uint16_t c = picture.colour_at(x, y);
        // Compared after reduction to 15 bits, so the test doesn't fix how the preview widens a
        // channel to 8 bits.
        ASSERT_EQ(colour15(p[0], p[1], p[2]), c) << x << "," << y;
      }
    }
  // The block: the map, the 28th row mirrored top to bottom as the 29th,
  // the palettes with colour 0 clear.
  const std::vector<uint8_t> block = border_transfer_block(made.characters.map.get(), made.packing.palettes);
  // The map area takes 0x800 bytes and three palettes of 16 two-byte colours take 0x60.
  ASSERT_EQ(block.size(), 0x860u);
  for (size_t column = 0; column < border::columns; ++column) {
    const MapEntry last = made.characters.map[27 * border::columns + column];
    EXPECT_EQ(block[0x700 + 2 * column], last.character);
    // The bit is flipped, not set: a tile already mirrored top to bottom (0x90) must come out
    // upright (0x10).
    EXPECT_EQ(block[0x701 + 2 * column], last.attributes ^ 0x80);
  }
  // A map row is 32 entries of 2 bytes, 0x40 in all, so row 29 ends at 0x740 and three empty rows
  // fill up to 0x800.
  EXPECT_TRUE(std::all_of(block.begin() + 0x740, block.begin() + 0x800, [](uint8_t b) { return b == 0; }));
  const std::vector<uint8_t> palettes = border_palette_bytes(made.packing.palettes);
  ASSERT_EQ(palettes.size(), 96u);
  EXPECT_TRUE(std::equal(palettes.begin(), palettes.end(), block.begin() + 0x800));
  for (size_t p = 0; p < 3; ++p) EXPECT_EQ(palettes[32 * p] | palettes[32 * p + 1], 0) << p;
}

}  // namespace
