// The character budget of fitted pictures: merging holds the budget, keeps
// what already fits, never gives a cell an index its palette lacks, counts
// mirrored characters once with --flip and keeps each cell's mirroring,
// and takes many thousands of distinct characters in bounded work.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <set>
#include <vector>

#include "character_budget.hpp"

namespace {

BudgetCell cell_of(uint32_t seed, uint8_t palette_colours = 4) {
  std::mt19937 random(seed);
  BudgetCell cell;
  for (uint8_t& v : cell.indices) v = uint8_t(random() % palette_colours);
  cell.palette_colours = palette_colours;
  return cell;
}

BudgetCell flat(uint8_t value) {
  BudgetCell cell;
  cell.indices.fill(value);
  return cell;
}

CellIndices mirrored_x(const CellIndices& c) {
  CellIndices out;
  for (size_t y = 0; y < 8; ++y)
    for (size_t x = 0; x < 8; ++x) out[y * 8 + x] = c[y * 8 + 7 - x];
  return out;
}

std::set<CellIndices> distinct(const std::vector<BudgetCell>& cells) {
  std::set<CellIndices> found;
  for (const BudgetCell& c : cells) found.insert(c.indices);
  return found;
}

struct BudgetCase {
  const char* name;
  size_t cells, budget;
};

class Budget : public ::testing::TestWithParam<BudgetCase> {};

TEST_P(Budget, HoldsAndShowsOnlyCharactersOfTheCells) {
  const BudgetCase& c = GetParam();
  std::vector<BudgetCell> cells;
  for (size_t k = 0; k < c.cells; ++k) cells.push_back(cell_of(uint32_t(k % (c.cells / 2 + 1))));
  const std::set<CellIndices> before = distinct(cells);
  ASSERT_TRUE(hold_character_budget(cells, c.budget, false));
  const std::set<CellIndices> after = distinct(cells);
  EXPECT_LE(after.size(), c.budget);
  // Merging only replaces, one character at a time, down to the budget:
  // every character shown was one of the cells'. (Past eight times the
  // pair search's reach, coarsening first makes flatter ones, fewer.)
  if (before.size() <= 8 * budget_search_cap) {
    EXPECT_EQ(after.size(), std::min(before.size(), c.budget));
    for (const CellIndices& ch : after) EXPECT_TRUE(before.count(ch));
  }
}

INSTANTIATE_TEST_SUITE_P(Fit, Budget,
                         ::testing::Values(BudgetCase{"within", 40, 256}, BudgetCase{"one", 40, 1},
                                           BudgetCase{"dithered_screen", 360, 256},
                                           BudgetCase{"past_the_cap", 6000, 256},
                                           BudgetCase{"past_eight_caps", 40000, 512}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(FitBudget, KeepsCellsWithinBudgetUnchanged) {
  std::vector<BudgetCell> cells = {cell_of(1), cell_of(2), cell_of(1), flat(3)};
  const std::vector<BudgetCell> before = cells;
  ASSERT_TRUE(hold_character_budget(cells, 3, false));
  for (size_t k = 0; k < cells.size(); ++k) EXPECT_EQ(cells[k].indices, before[k].indices);
}

TEST(FitBudget, ReplacesTheCheapest) {
  // Three flat cells of 0 and one of 1, one of 3: with two characters the
  // 1 goes to 0 (its nearest, one cell), never the common 0.
  std::vector<BudgetCell> cells = {flat(0), flat(0), flat(0), flat(1), flat(3)};
  ASSERT_TRUE(hold_character_budget(cells, 2, false));
  EXPECT_EQ(cells[3].indices, flat(0).indices);
  EXPECT_EQ(cells[4].indices, flat(3).indices);
  EXPECT_EQ(cells[0].indices, flat(0).indices);
}

TEST(FitBudget, NoIndexPastTheCellsPalette) {
  // Cells of palettes of 2 colours may only become characters of 0 and 1.
  std::vector<BudgetCell> cells;
  for (uint32_t k = 0; k < 50; ++k) cells.push_back(cell_of(k, k % 2 ? 2 : 4));
  ASSERT_TRUE(hold_character_budget(cells, 5, false));
  EXPECT_LE(distinct(cells).size(), 5u);
  for (const BudgetCell& c : cells)
    for (uint8_t v : c.indices) EXPECT_LT(v, c.palette_colours);
}

TEST(FitBudget, MirroredCharactersAreOneWithFlip) {
  const BudgetCell a = cell_of(7);
  BudgetCell b = a;
  b.indices = mirrored_x(a.indices);
  std::vector<BudgetCell> cells = {a, b, cell_of(8)};
  EXPECT_EQ(distinct_characters(cells, true), 2u);
  EXPECT_EQ(distinct_characters(cells, false), 3u);
  // Merged to one character, each cell keeps its own mirroring of it.
  std::vector<BudgetCell> merged = {a, b, a, b, cell_of(8)};
  ASSERT_TRUE(hold_character_budget(merged, 1, true));
  EXPECT_EQ(distinct_characters(merged, true), 1u);
  EXPECT_EQ(merged[0].indices, a.indices);
  EXPECT_EQ(merged[1].indices, b.indices);
}

TEST(FitBudget, NoBudgetNoMerging) {
  std::vector<BudgetCell> cells = {cell_of(1), cell_of(2)};
  EXPECT_FALSE(hold_character_budget(cells, 0, false));
}

}  // namespace
