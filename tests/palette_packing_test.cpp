#include "palette_packing.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "colour15.hpp"
#include "palette_pictures.hpp"

namespace {

using namespace palette_pictures;

// Pictures that run the search to its budget take some 0.2 s each when
// optimised, many times that in a sanitized debug build: there the long
// runs get a smaller budget (their timings say nothing anyway).
#ifdef NDEBUG
constexpr uint64_t long_run_budget = palette_search_budget;
#else
constexpr uint64_t long_run_budget = 2'000'000;
#endif

// Every rule a packing keeps, checked from the cells alone.
void check_packing(const std::vector<ColourSet>& cells, uint32_t max_palettes, const PalettePacking& r) {
  ASSERT_EQ(r.cell_palette.size(), cells.size());
  for (size_t p = 0; p < r.palettes.size(); ++p) {
    const Palette& palette = r.palettes[p];
    ASSERT_GE(palette.count, 1) << "palette " << p;
    ASSERT_LE(palette.count, 4) << "palette " << p;
    for (size_t k = 1; k < palette.count; ++k)
      EXPECT_TRUE(lighter_first(palette.colours[k - 1], palette.colours[k])) << "palette " << p << " place " << k;
    for (size_t k = palette.count; k < 4; ++k) EXPECT_EQ(palette.colours[k], 0x0000) << "palette " << p;
  }
  uint32_t next_number = 0;
  std::vector<size_t> past;
  for (size_t i = 0; i < cells.size(); ++i) {
    const uint32_t number = r.cell_palette[i];
    ASSERT_LT(number, r.palettes.size()) << "cell " << i;
    ASSERT_LE(number, next_number) << "cell " << i << " takes a palette before a lower one is used";
    if (number == next_number) ++next_number;
    const Colours colours = colours_of(cells[i]);
    EXPECT_TRUE(inside(colours, colours_of(r.palettes[number]))) << "cell " << i;
    for (uint32_t lower = 0; lower < number; ++lower)
      EXPECT_FALSE(inside(colours, colours_of(r.palettes[lower]))) << "cell " << i << " fits lower palette " << lower;
    if (number >= max_palettes) past.push_back(i);
  }
  EXPECT_EQ(next_number, r.palettes.size()) << "a palette no cell takes";
  EXPECT_EQ(r.past_limit, past);
  EXPECT_LE(r.lower_bound, r.palettes.size());
  if (r.proven) {
    EXPECT_EQ(r.lower_bound, r.palettes.size());
  }
}

// The true minimum, from every partition of the distinct sets into palettes.
size_t brute_force_palettes(const std::vector<ColourSet>& cells) {
  std::vector<Colours> sets;
  for (const ColourSet& cell : cells)
    if (std::find(sets.begin(), sets.end(), colours_of(cell)) == sets.end()) sets.push_back(colours_of(cell));
  size_t best = sets.size();
  std::vector<Colours> blocks;
  // Set k joins one of the blocks so far or starts the next.
  auto walk = [&](auto&& self, size_t k) -> void {
    if (k == sets.size()) {
      best = std::min(best, blocks.size());
      return;
    }
    for (size_t b = 0; b <= blocks.size(); ++b) {
      if (b == blocks.size()) {
        blocks.push_back(sets[k]);
        self(self, k + 1);
        blocks.pop_back();
        continue;
      }
      Colours u = blocks[b];
      u.insert(sets[k].begin(), sets[k].end());
      if (u.size() > 4) continue;
      const Colours saved = blocks[b];
      blocks[b] = u;
      self(self, k + 1);
      blocks[b] = saved;
    }
  };
  walk(walk, 0);
  return best;
}

// A picture of `cells` cells from `k` distinct 4-colour palettes over a
// pool of few colours (so palettes share colours and a small set may lie in
// several): each palette is one cell whole, the other cells take 1 to 4 of
// one palette's colours; shuffled. The minimum is `k`: the whole palettes
// pairwise need 5 colours or more.
std::vector<ColourSet> built_picture(std::mt19937& rng, size_t k, size_t cells) {
  const std::vector<uint16_t> pool = colour_pool(rng, 5 + k / 2);
  std::vector<ColourSet> palettes;
  while (palettes.size() < k) {
    const ColourSet p = draw(rng, pool, 4);
    if (std::none_of(palettes.begin(), palettes.end(), [&](const ColourSet& q) { return q.colours == p.colours; }))
      palettes.push_back(p);
  }
  std::vector<ColourSet> out = palettes;
  while (out.size() < cells) {
    const ColourSet& p = palettes[rng() % k];
    out.push_back(draw(rng, std::vector<uint16_t>(p.colours.begin(), p.colours.end()), 1 + rng() % 4));
  }
  std::shuffle(out.begin(), out.end(), rng);
  return out;
}

TEST(Colour15, ComponentsRoundToNearest) {
  struct Case {
    uint8_t v, v5;
  } const cases[] = {{0, 0}, {4, 0}, {5, 1}, {8, 1}, {12, 1}, {13, 2}, {127, 15}, {128, 16}, {250, 30}, {251, 31},
                     {255, 31}};
  for (const Case& c : cases) EXPECT_EQ(component5(c.v), c.v5) << "component " << int(c.v);
  for (uint8_t v5 = 0; v5 < 32; ++v5) EXPECT_EQ(component5(component8(v5)), v5) << "5-bit " << int(v5);
  EXPECT_EQ(component8(31), 255);
  EXPECT_EQ(component8(16), 132);
  EXPECT_EQ(colour15(255, 0, 0), 0x001F);
  EXPECT_EQ(colour15(0, 255, 0), 0x03E0);
  EXPECT_EQ(colour15(0, 0, 255), 0x7C00);
  EXPECT_EQ(colour15(4, 4, 4), colour15(0, 0, 0));  // one colour in 15 bits
}

TEST(Colour15, LightestFirstThenLowerValue) {
  EXPECT_EQ(colour15_brightness(0x7FFF), 255'000u);
  EXPECT_EQ(colour15_brightness(0x03E0), 587u * 255);
  EXPECT_TRUE(lighter_first(0x7FFF, 0x03E0));
  EXPECT_TRUE(lighter_first(0x03E0, 0x001F));  // green is lighter than red
  EXPECT_TRUE(lighter_first(0x001F, 0x7C00));
  // 0x0200 (green 132) and 0x1C59 (200, 66, 57 as 8 bits) are both 77,484.
  ASSERT_EQ(colour15_brightness(0x0200), colour15_brightness(0x1C59));
  EXPECT_TRUE(lighter_first(0x0200, 0x1C59));
  EXPECT_FALSE(lighter_first(0x1C59, 0x0200));
  EXPECT_FALSE(lighter_first(0x0200, 0x0200));
}

TEST(CellColours, CountsDistinctColoursOfTheCellOnly) {
  // A 9-pixel-wide picture: the cell's 8 columns, then a column it must
  // not read.
  std::vector<uint16_t> pixels(9 * 8, 0x7FFF);
  for (size_t y = 0; y < 8; ++y) pixels[y * 9 + 8] = 0x1234;
  CellColours one = cell_colours(pixels.data(), 9);
  EXPECT_EQ(one.distinct, 1u);
  EXPECT_TRUE(one.fits());
  EXPECT_EQ(colours_of(one.set), (Colours{0x7FFF}));

  pixels[0] = 0x0000;
  pixels[7 * 9 + 7] = 0x001F;
  pixels[3 * 9 + 4] = 0x001F;
  pixels[5 * 9 + 2] = 0x03E0;
  CellColours four = cell_colours(pixels.data(), 9);
  EXPECT_EQ(four.distinct, 4u);
  EXPECT_TRUE(four.fits());
  EXPECT_EQ(four.set.count, 4);
  EXPECT_EQ(four.set.colours, (std::array<uint16_t, 4>{0x0000, 0x001F, 0x03E0, 0x7FFF}));  // ascending

  pixels[6 * 9] = 0x7C00;
  CellColours five = cell_colours(pixels.data(), 9);
  EXPECT_EQ(five.distinct, 5u);
  EXPECT_FALSE(five.fits());

  std::vector<uint16_t> all(64);
  for (size_t i = 0; i < 64; ++i) all[i] = uint16_t(i * 37);
  EXPECT_EQ(cell_colours(all.data(), 8).distinct, 64u);
}

// Worked by hand. White, green, red, blue; white, yellow, cyan, magenta
// (lightest first: 255,000, 225,930, 178,755, 105,315); black and grey.
constexpr uint16_t white = 0x7FFF, green = 0x03E0, red = 0x001F, blue = 0x7C00;
constexpr uint16_t yellow = 0x03FF, cyan = 0x7FE0, magenta = 0x7C1F, grey = 0x4210, black = 0x0000;

TEST(PalettePacking, OrdersColoursAndNumbersPalettesByFirstCell) {
  const std::vector<ColourSet> cells = {
      set_of({magenta, white, cyan, yellow}),  // palette 0
      set_of({white}),                          // in both: the lower, 0
      set_of({blue, red, green, white}),        // palette 1
      set_of({black, grey}),                    // palette 2, filled with black
      set_of({red, white}),                     // only in palette 1
      set_of({white, yellow}),
  };
  const PalettePacking r = pack_palettes(cells, 8);
  check_packing(cells, 8, r);
  ASSERT_EQ(r.palettes.size(), 3u);
  EXPECT_EQ(r.palettes[0].colours, (std::array<uint16_t, 4>{white, yellow, cyan, magenta}));
  EXPECT_EQ(r.palettes[1].colours, (std::array<uint16_t, 4>{white, green, red, blue}));
  EXPECT_EQ(r.palettes[2].colours, (std::array<uint16_t, 4>{grey, black, 0x0000, 0x0000}));
  EXPECT_EQ(r.palettes[2].count, 2);
  EXPECT_EQ(r.cell_palette, (std::vector<uint32_t>{0, 0, 1, 2, 1, 0}));
  EXPECT_TRUE(r.proven);
  EXPECT_EQ(r.lower_bound, 3u);
  EXPECT_TRUE(r.fits());
}

TEST(PalettePacking, CellInSeveralUnnumberedPalettesNumbersTheLowerColours) {
  // The first cell lies in both palettes: the one whose colours, lightest
  // first, are lower (white, green... before white, yellow...) gets 0.
  const std::vector<ColourSet> cells = {
      set_of({white}),
      set_of({magenta, white, cyan, yellow}),
      set_of({blue, red, green, white}),
  };
  const PalettePacking r = pack_palettes(cells, 8);
  check_packing(cells, 8, r);
  ASSERT_EQ(r.palettes.size(), 2u);
  EXPECT_EQ(r.palettes[0].colours, (std::array<uint16_t, 4>{white, green, red, blue}));
  EXPECT_EQ(r.cell_palette, (std::vector<uint32_t>{0, 1, 0}));
}

TEST(PalettePacking, NoCellsAndRepeatedColours) {
  const PalettePacking none = pack_palettes({}, 8);
  EXPECT_TRUE(none.palettes.empty());
  EXPECT_TRUE(none.proven);
  // Repeated colours in a set count once; bit 15 is not part of a colour.
  ColourSet repeated;
  repeated.colours = {red, red, uint16_t(red | 0x8000), white};
  repeated.count = 4;
  const std::vector<ColourSet> cells = {repeated, set_of({white, red})};
  const PalettePacking r = pack_palettes(cells, 1);
  ASSERT_EQ(r.palettes.size(), 1u);
  EXPECT_EQ(r.palettes[0].count, 2);
  EXPECT_EQ(r.palettes[0].colours, (std::array<uint16_t, 4>{white, red, 0x0000, 0x0000}));
  EXPECT_EQ(r.cell_palette, (std::vector<uint32_t>{0, 0}));
}

TEST(PalettePacking, SameResultEveryRun) {
  std::mt19937 rng(7);
  const std::vector<ColourSet> cells = random_picture(rng, 360, 7);
  const PalettePacking a = pack_palettes(cells, 8);
  const PalettePacking b = pack_palettes(cells, 8);
  ASSERT_EQ(a.palettes.size(), b.palettes.size());
  for (size_t p = 0; p < a.palettes.size(); ++p) EXPECT_EQ(a.palettes[p].colours, b.palettes[p].colours);
  EXPECT_EQ(a.cell_palette, b.cell_palette);
  EXPECT_EQ(a.steps, b.steps);
  EXPECT_EQ(a.proven, b.proven);
}

TEST(PalettePacking, NeverWorseThanGreedyOnRandomPictures) {
  std::mt19937 rng(2024);
  size_t fewer = 0, equal = 0, proven = 0, runs = 0;
  for (size_t pool = 5; pool <= 12; ++pool) {
    for (size_t cells : {20, 60, 360}) {
      for (int round = 0; round < 8; ++round) {
        const std::vector<ColourSet> picture = random_picture(rng, cells, pool);
        // Past 8 colours most pictures are beyond proof: a smaller budget
        // keeps the test short.
        const PalettePacking r = pack_palettes(picture, 8, pool <= 8 ? long_run_budget : 1'000'000);
        SCOPED_TRACE("pool " + std::to_string(pool) + ", " + std::to_string(cells) + " cells, round " +
                     std::to_string(round));
        check_packing(picture, 8, r);
        const size_t greedy = greedy_palettes(picture);
        ASSERT_LE(r.palettes.size(), greedy);
        fewer += r.palettes.size() < greedy;
        equal += r.palettes.size() == greedy;
        proven += r.proven;
        ++runs;
      }
    }
  }
  std::printf("random pictures: %zu, fewer palettes than first-fit on %zu, as many on %zu, proven on %zu\n", runs,
              fewer, equal, proven);
  EXPECT_GT(fewer, 0u);  // the greedy twin is beaten somewhere
}

TEST(PalettePacking, FindsAndProvesTheKnownMinimumOfBuiltPictures) {
  std::mt19937 rng(99);
  size_t greedy_worse = 0;
  for (size_t k = 1; k <= 8; ++k) {
    for (int round = 0; round < 10; ++round) {
      const std::vector<ColourSet> picture = built_picture(rng, k, 360);
      const PalettePacking r = pack_palettes(picture, 8);
      SCOPED_TRACE("K " + std::to_string(k) + ", round " + std::to_string(round));
      check_packing(picture, 8, r);
      EXPECT_EQ(r.palettes.size(), k);
      EXPECT_TRUE(r.proven);
      greedy_worse += greedy_palettes(picture) > k;
    }
  }
  std::printf("built pictures: 80, first-fit above the minimum on %zu\n", greedy_worse);
}

// Without whole palettes among the cells (2 or 3 colours each, few cells)
// the minimum may be below K; the search proves what it finds, never more
// than K.
TEST(PalettePacking, ProvesAtMostKForPicturesOfPartsOfKPalettes) {
  std::mt19937 rng(123);
  size_t below = 0;
  for (size_t k = 2; k <= 8; ++k) {
    for (size_t cells : {20, 40, 100}) {
      for (int round = 0; round < 5; ++round) {
        const std::vector<uint16_t> pool = colour_pool(rng, 5 + k);
        std::vector<ColourSet> palettes;
        while (palettes.size() < k) {
          const ColourSet p = draw(rng, pool, 4);
          if (std::none_of(palettes.begin(), palettes.end(), [&](const ColourSet& q) { return q.colours == p.colours; }))
            palettes.push_back(p);
        }
        std::vector<ColourSet> picture;
        for (size_t i = 0; i < cells; ++i) {
          const ColourSet& p = palettes[rng() % k];
          picture.push_back(draw(rng, std::vector<uint16_t>(p.colours.begin(), p.colours.end()), 2 + rng() % 2));
        }
        const PalettePacking r = pack_palettes(picture, 8);
        SCOPED_TRACE("K " + std::to_string(k) + ", " + std::to_string(cells) + " cells, round " + std::to_string(round));
        check_packing(picture, 8, r);
        EXPECT_LE(r.palettes.size(), k);
        EXPECT_TRUE(r.proven);
        below += r.palettes.size() < k;
      }
    }
  }
  std::printf("pictures of parts of K palettes: 105, fewer than K on %zu\n", below);
}

TEST(PalettePacking, MatchesBruteForceOnSmallInstances) {
  std::mt19937 rng(5);
  for (int round = 0; round < 1500; ++round) {
    const size_t pool = 4 + rng() % 6;
    const std::vector<uint16_t> colours = colour_pool(rng, pool);
    std::vector<ColourSet> cells;
    for (size_t i = 0, n = 1 + rng() % 10; i < n; ++i) cells.push_back(draw(rng, colours, 1 + rng() % 4));
    const PalettePacking r = pack_palettes(cells, 8);
    SCOPED_TRACE("round " + std::to_string(round));
    check_packing(cells, 8, r);
    ASSERT_TRUE(r.proven);
    ASSERT_EQ(r.palettes.size(), brute_force_palettes(cells));
  }
}

TEST(PalettePacking, ListsTheCellsPastTheLimit) {
  // Three palettes that clash; two allowed: the cells of the third.
  const std::vector<ColourSet> cells = {
      set_of({white, green, red, blue}),  set_of({yellow, cyan, magenta, white}), set_of({white, red}),
      set_of({grey, black}),              set_of({black}),                         set_of({white, green, blue}),
      set_of({grey}),
  };
  const PalettePacking r = pack_palettes(cells, 2);
  check_packing(cells, 2, r);
  EXPECT_EQ(r.palettes.size(), 3u);
  EXPECT_TRUE(r.proven);
  EXPECT_FALSE(r.fits());
  EXPECT_EQ(r.past_limit, (std::vector<size_t>{3, 4, 6}));
  EXPECT_TRUE(pack_palettes(cells, 3).fits());

  std::mt19937 rng(11);
  for (uint32_t limit = 1; limit <= 7; ++limit) {
    const std::vector<ColourSet> picture = built_picture(rng, 8, 200);
    const PalettePacking over = pack_palettes(picture, limit);
    check_packing(picture, limit, over);
    EXPECT_EQ(over.palettes.size(), 8u);
    EXPECT_FALSE(over.past_limit.empty());
  }
}

TEST(PalettePacking, BudgetRunsOutWithAValidPackingTheSameEveryRun) {
  std::mt19937 rng(3);
  const std::vector<ColourSet> cells = all_triples(rng, 8);
  // With no budget left for the greedy packings, every set has a palette.
  for (uint64_t budget : {uint64_t(0), uint64_t(10'000), uint64_t(100'000), uint64_t(2'000'000)}) {
    SCOPED_TRACE("budget " + std::to_string(budget));
    const PalettePacking a = pack_palettes(cells, 8, budget);
    const PalettePacking b = pack_palettes(cells, 8, budget);
    check_packing(cells, 8, a);
    EXPECT_FALSE(a.proven);
    if (budget > 0) {
      EXPECT_LE(a.palettes.size(), greedy_palettes(cells));
    }
    EXPECT_GE(a.palettes.size(), 14u);
    EXPECT_LT(a.lower_bound, a.palettes.size());
    EXPECT_FALSE(a.fits());
    ASSERT_EQ(a.palettes.size(), b.palettes.size());
    for (size_t p = 0; p < a.palettes.size(); ++p) EXPECT_EQ(a.palettes[p].colours, b.palettes[p].colours);
    EXPECT_EQ(a.cell_palette, b.cell_palette);
    EXPECT_EQ(a.steps, b.steps);
  }
  // Every triple of 9 colours (84 sets; 25 palettes at the fewest) is
  // beyond the whole budget.
  const std::vector<ColourSet> nine = all_triples(rng, 9);
  const PalettePacking a = pack_palettes(nine, 8, long_run_budget);
  const PalettePacking b = pack_palettes(nine, 8, long_run_budget);
  check_packing(nine, 8, a);
  EXPECT_FALSE(a.proven);
  EXPECT_GE(a.palettes.size(), 25u);
  EXPECT_LE(a.palettes.size(), greedy_palettes(nine));
  EXPECT_GE(a.steps, long_run_budget);
  ASSERT_EQ(a.palettes.size(), b.palettes.size());
  for (size_t p = 0; p < a.palettes.size(); ++p) EXPECT_EQ(a.palettes[p].colours, b.palettes[p].colours);
  EXPECT_EQ(a.cell_palette, b.cell_palette);
  EXPECT_EQ(a.steps, b.steps);
}

}  // namespace
