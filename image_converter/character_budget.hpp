// Holds a fitted picture's cells within a number of distinct characters:
// while there are more, the character whose cells cost least to show as
// another is replaced by that one. Cells hold palette indices (0 to 3,
// lightest first), so index distance stands for brightness distance.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

/// One cell's 64 indices, rows top to bottom.
using CellIndices = std::array<uint8_t, 64>;

/// Distinct characters kept apart by the pair search at most; past it the
/// characters are first coarsened and gathered round the commonest.
constexpr size_t budget_search_cap = 1024;

struct BudgetCell {
  CellIndices indices;
  /// Colours the cell's palette holds: a replacement uses none past them.
  uint8_t palette_colours = 4;
};

/// Replaces the indices of `cells` so that at most `budget` distinct
/// characters remain (mirrored ones equal when `flip`); each cell then
/// shows one of the characters. False when no such merging exists (a
/// budget of 0, or palettes too small to take any other character).
/// Work: three passes over the cells, then at most `budget_search_cap`
/// characters compared pairwise.
bool hold_character_budget(std::vector<BudgetCell>& cells, size_t budget, bool flip);

/// Distinct characters among the cells (mirrored ones equal when `flip`).
size_t distinct_characters(const std::vector<BudgetCell>& cells, bool flip);
