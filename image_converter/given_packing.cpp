/*
 * Cells are sorted in one pass: those that a given palette covers are settled at once, and the
 * others are gathered in `rest` for `pack_palettes`. `rest_cells` remembers where each gathered
 * cell came from, so that the search's results, which follow the order of `rest`, can be put back
 * at the cells' own places. Given palettes are copied unchanged and stay in the result even when
 * no cell uses them.
 */
#include "given_packing.hpp"

#include <algorithm>

namespace {

// True when every colour of `set` is one of the palette's.
bool holds(const Palette& palette, const ColourSet& set) {
  // An empty set passes, so such a cell takes palette 0 when any palette is given.
  for (uint8_t k = 0; k < set.count; ++k) {
    // Bit 15 is dropped on the cell's side only.
    const uint16_t colour = set.colours[k] & 0x7FFF;
    if (std::find(palette.colours.begin(), palette.colours.begin() + palette.count, colour) ==
        palette.colours.begin() + palette.count)
      return false;
  }
  return true;
}

}  // namespace

std::vector<Palette> given_hardware_palettes(std::span<const GivenPalette> given, uint16_t clear_as,
                                             bool first_clear) {
  std::vector<Palette> palettes;
  palettes.reserve(given.size());
  for (const GivenPalette& g : given) {
    Palette palette;
    palette.count = g.count;
    for (uint8_t k = 0; k < g.count; ++k)
      palette.colours[k] = g.colours[k].clear || (first_clear && k == 0) ? clear_as : g.colours[k].colour;
    palettes.push_back(palette);
  }
  return palettes;
}

PalettePacking pack_after_given(const std::vector<ColourSet>& cells, std::span<const Palette> given,
                                uint32_t max_palettes, uint32_t colours_per_palette, uint64_t budget) {
  const uint32_t given_count = uint32_t(given.size());
  PalettePacking packing;
  packing.palettes.assign(given.begin(), given.end());
  packing.cell_palette.assign(cells.size(), 0);
  // The cells that no given palette holds, in their order.
  std::vector<ColourSet> rest;
  std::vector<size_t> rest_cells;
  for (size_t i = 0; i < cells.size(); ++i) {
    uint32_t number = 0;
    while (number < given_count && !holds(given[number], cells[i])) ++number;
    if (number < given_count) {
      packing.cell_palette[i] = number;
    } else {
      rest.push_back(cells[i]);
      rest_cells.push_back(i);
    }
  }
  // The test keeps the unsigned subtraction from wrapping: 8 given with a limit of 4 leaves 0.
  const uint32_t room = max_palettes > given_count ? max_palettes - given_count : 0;
  PalettePacking added = pack_palettes(rest, room, budget, colours_per_palette);
  packing.palettes.insert(packing.palettes.end(), added.palettes.begin(), added.palettes.end());
  // With 2 given palettes, the search's palette 1 becomes 3.
  for (size_t k = 0; k < rest_cells.size(); ++k)
    packing.cell_palette[rest_cells[k]] = given_count + added.cell_palette[k];
  for (size_t k : added.past_limit) packing.past_limit.push_back(rest_cells[k]);
  packing.proven = added.proven;
  packing.lower_bound = given_count + added.lower_bound;
  packing.steps = added.steps;
  return packing;
}
