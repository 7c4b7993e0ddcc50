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
/// With `sources` (each cell's source as lumas, 255 white; not with
/// flip), a replacement costs what it adds to the cells' blurred error
/// against their sources rather than their difference from the character.
bool hold_character_budget(std::vector<BudgetCell>& cells, size_t budget, bool flip,
                           const std::vector<std::array<uint8_t, 64>>* sources = nullptr);

/// Distinct characters among the cells (mirrored ones equal when `flip`).
size_t distinct_characters(const std::vector<BudgetCell>& cells, bool flip);

/// Passes of `redither_within_budget` over a picture of `cells` whole
/// cells: 4 up to 16,384 cells (a 1,024 x 1,024 picture), 2 past that, so
/// that its work stays near that of holding the budget.
unsigned redither_passes(size_t cells);

/// Makes a dithered grey picture's whole cells nearer their source, seen
/// blurred (a Gaussian of sigma 1, as the eye sees dithering), with no
/// more distinct characters than they hold now (`index` after the budget
/// was held; values 0 to 3, 3 darkest, `width` x `height`; the pixels
/// outside whole cells are kept). Starting from `unlimited` (the dithering
/// before the budget), each pass gives each cell in turn the character of
/// the set that least errs against `lumas` (255 white) beside its
/// neighbours as they stand; then frees the characters whose cells lose
/// least by their next best for the cells that err most, and makes each
/// character the pattern that best serves its cells (each pixel's value,
/// then neighbouring pixels' values exchanged). The least blurred error
/// met stays, so the result is never worse than `index`. Not for mirrored
/// characters. Work: per pass, each cell against at most each character
/// of the set (196 pixels each), each character refitted (3 sweeps of 64
/// pixels and 2 of 112 exchanges at most, 49 to 98 products each) and a
/// blur of the picture: linear in the pixels, with the passes above.
void redither_within_budget(std::vector<uint8_t>& index, const std::vector<uint8_t>& unlimited,
                            const std::vector<float>& lumas, uint32_t width, uint32_t height);
