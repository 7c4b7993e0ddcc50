/*
 * Converts in stages, each of which needs the one before: colours are gathered per cell, palettes
 * are packed from those sets, and the cells' pixels are then renumbered to palette indices and
 * given character numbers. A stage that fails sets the status and returns what it found, so that
 * the caller can tell why. CharacterNumbers gathers the characters and their bytes during the walk
 * over the cells, and its font is copied out at the end.
 */
#include "colour_characters.hpp"

#include <algorithm>
#include <array>

#include "character_numbers.hpp"

namespace {

using Pattern = std::array<uint8_t, character_size>;

// A cell's pattern under `palette`, from its planes of indices into its
// own colours (`set`), every one of which the palette holds.
Pattern pattern_in(const Pattern& planes, const ColourSet& set, const Palette& palette) {
  std::array<uint8_t, 4> to{};
  for (uint8_t k = 0; k < set.count; ++k) {
    // The search stops at the last index, so the result stays within the palette: for set {C, A}
    // in palette {A, B, C}, to starts {2, 0}.
    uint8_t index = 0;
    while (index + 1 < palette.count && palette.colours[index] != set.colours[k]) ++index;
    to[k] = index;
  }
  return renumbered(planes, to);
}

}  // namespace

ColourCharacters make_colour_characters(const ColourPicture& picture, const ColourCharacterOptions& options) {
  ColourCharacters made;
  const size_t columns = picture.width / 8, rows = picture.height / 8;
  const size_t cells = columns * rows;

  // Each cell's colours, row by row, and its pixels as indices into them.
  std::vector<ColourSet> sets(cells);
  std::vector<Pattern> planes(cells);
  for (size_t cell = 0; cell < cells; ++cell) {
    const CellPlace place = cell_place(cell, columns);
    std::array<uint16_t, 64> pixels;
    // Clear pixels are held as 0, which colour_at turns into white, so they share one colour with
    // drawn white.
    for (size_t y = 0; y < 8; ++y)
      for (size_t x = 0; x < 8; ++x) pixels[8 * y + x] = picture.colour_at(8 * place.column + x, 8 * place.row + y);
    const CellColours colours = cell_colours(pixels.data(), 8);
    if (colours.fits()) {
      sets[cell] = colours.set;
      planes[cell] = colours.planes;
    } else {
      if (made.crowded.size() < cells_named) made.crowded.push_back(CrowdedCell{place, colours.distinct});
      ++made.crowded_count;
    }
  }
  if (made.crowded_count > 0) {
    made.status = ColourCharacters::Status::too_many_colours;
    return made;
  }

  const HardwareTarget& hardware = *options.hardware;
  made.packing = pack_palettes(sets, options.max_palettes, palette_search_budget, hardware.colours_per_palette);
  if (!made.packing.fits()) {
    made.status = ColourCharacters::Status::too_many_palettes;
    return made;
  }

  // The characters in order of first appearance, cells column by column
  // (or row by row).
  Characters& characters = made.characters;
  characters.map_size = cells;
  // calloc may return null for zero bytes, which would read as no memory below; asking for one
  // entry avoids that.
  characters.map.reset(static_cast<MapEntry*>(std::calloc(cells ? cells : 1, sizeof(MapEntry))));
  const CharacterRoom characters_room = room_of(hardware);
  const size_t room = characters_room.numbers - options.base;
  if (!characters.map) {
    made.status = ColourCharacters::Status::no_memory;
    return made;
  }
  CharacterNumbers numbers(false, options.flip, options.tileset, room, hardware.attributes);
  // Taken before any cell is added, while the count is still the tileset's alone.
  characters.tileset_length = uint32_t(numbers.characters() * character_size);
  const size_t outer = options.rows_first ? rows : columns, inner = options.rows_first ? columns : rows;
  for (size_t a = 0; a < outer; ++a) {
    for (size_t b = 0; b < inner; ++b) {
      const size_t i = options.rows_first ? b : a, j = options.rows_first ? a : b;
      // The map is laid out row by row in either walk; the order of the walk changes only which
      // numbers characters get.
      const size_t cell = j * columns + i;
      const uint32_t palette = made.packing.cell_palette[cell];
      CharacterNumbers::Unit unit{};
      const Pattern pattern = pattern_in(planes[cell], sets[cell], made.packing.palettes[palette]);
      std::copy(pattern.begin(), pattern.end(), unit.begin());
      const auto [number, mirror] =
          options.keep_duplicates ? std::pair<uint32_t, uint8_t>{numbers.append_own(unit.data()), 0} : numbers.add(unit);
      const uint32_t placed = options.base + number;
      const uint8_t bank = placed >= characters_room.bank ? hardware.attributes.bank : 0;
      // With 256 numbers to a bank, placed 300 becomes number 44 with the bank bit set. Cells past
      // the room still go through here, so that the count below is whole.
      characters.map[cell] = MapEntry{uint8_t(placed % characters_room.bank), uint8_t(palette | bank | mirror)};
    }
  }
  const size_t stored = numbers.characters();
  if (stored > room) {
    made.status = ColourCharacters::Status::too_many_characters;
    made.needed_characters = stored;
    return made;
  }
  characters.font = allocate_zeroed(numbers.font().size());
  if (!characters.font) {
    made.status = ColourCharacters::Status::no_memory;
    return made;
  }
  std::copy(numbers.font().begin(), numbers.font().end(), characters.font.get());
  characters.font_length = uint32_t(stored * character_size);
  characters.status = Characters::Status::made;
  return made;
}
