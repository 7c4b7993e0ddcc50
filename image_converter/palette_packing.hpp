// Chooses the fewest palettes (of the colours a palette of the target
// holds, 4 on the Game Boy Color, 15 and clear in a Super Game Boy border)
// such that every cell's colours lie in one of them: an exact search with a
// fixed budget of steps, so that every machine gives the same palettes. The
// room of a palette is a template argument, so that the Game Boy Color's
// 4 keep their small fixed loops.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

/// The most colours a Game Boy palette holds: the sets' and palettes'
/// room for colour pictures and objects.
constexpr uint32_t most_palette_colours = 4;
/// The colours of a Super Game Boy border's palette besides clear.
constexpr uint32_t most_border_colours = 15;

/// The distinct colours of a cell: 15-bit colours in ascending value, the
/// first `count` (1 to `Room`) in use.
template <uint32_t Room>
struct ColourSetOf {
  std::array<uint16_t, Room> colours{};
  uint8_t count = 0;
};
using ColourSet = ColourSetOf<most_palette_colours>;

/// A cell's colours as `cell_colours` finds them.
struct CellColours {
  uint32_t distinct = 0;  // distinct colours in the cell, 1 to 64
  ColourSet set;          // the colours when `distinct` is 4 or fewer
  /// When they fit: each pixel as its colour's place in `set`, a
  /// character's two bit planes a row.
  std::array<uint8_t, 16> planes{};
  bool fits() const { return distinct <= 4; }
};

/// The distinct colours of the 8 x 8 pixels that start at `first`, rows
/// `stride` pixels apart (15-bit colours).
CellColours cell_colours(const uint16_t* first, size_t stride);

/// A character's planes with each pixel's index k (0 to 3) made `to[k]`.
std::array<uint8_t, 16> renumbered(const std::array<uint8_t, 16>& planes, const std::array<uint8_t, 4>& to);

/// A palette as the hardware holds it: `Room` colours, lightest first
/// (equal brightness: lower value first), then black (0x0000) after the
/// `count` colours that cells use.
template <uint32_t Room>
struct PaletteOf {
  std::array<uint16_t, Room> colours{};
  uint8_t count = 0;
};
using Palette = PaletteOf<most_palette_colours>;

/// Steps that `pack_palettes` may take before it keeps the best packing
/// found. A step is one test of a colour set against a palette or another
/// set (or a look at a set still to place), in every phase: the sets left
/// out, the greedy packings the search starts from, its floor and the
/// search itself. Some 4 ns each on a current PC, so any picture takes
/// under 0.2 s.
constexpr uint64_t palette_search_budget = 40'000'000;

template <uint32_t Room>
struct PalettePackingOf {
  /// The palettes, numbered in the order of the cells: going through the
  /// cells in turn, a cell whose colours lie in no palette numbered so far
  /// gives the next number to a palette that holds them (of several, the
  /// one whose colours, lightest first, are the lower 15-bit values
  /// compared in turn).
  std::vector<PaletteOf<Room>> palettes;
  /// For each cell, the lowest-numbered palette that holds its colours.
  std::vector<uint32_t> cell_palette;
  /// True when no packing has fewer palettes; false when the budget ran out
  /// first (the palettes are then the fewest found).
  bool proven = false;
  /// The search's proven floor: no packing has fewer palettes.
  uint32_t lower_bound = 0;
  /// Steps taken: when the budget ran out, a few past it (the tests of the
  /// node where it ran out).
  uint64_t steps = 0;
  /// The cells (their places in the input) whose palette number is
  /// `max_palettes` or more, in order: empty when the palettes fit.
  std::vector<size_t> past_limit;
  bool fits() const { return past_limit.empty(); }
};
using PalettePacking = PalettePackingOf<most_palette_colours>;

/// Packs the cells' colour sets (one a cell, in the order of the cells;
/// repeats are welcome) into the fewest palettes the search finds within
/// `budget` steps, each palette of `colours_per_palette` (at most
/// `most_palette_colours`), and tells the cells whose palette is past
/// `max_palettes`. Bit 15 of a colour is not part of it; repeated colours
/// in a set count once; a set of no colours takes palette 0.
PalettePacking pack_palettes(const std::vector<ColourSet>& cells, uint32_t max_palettes,
                             uint64_t budget = palette_search_budget,
                             uint32_t colours_per_palette = most_palette_colours);

/// The same for palettes of `Room` colours (made for 4 and 15).
template <uint32_t Room>
PalettePackingOf<Room> pack_palettes_of(const std::vector<ColourSetOf<Room>>& cells, uint32_t max_palettes,
                                        uint64_t budget = palette_search_budget, uint32_t colours_per_palette = Room);
