// Colour mode's characters: each whole cell's colours checked, the fewest
// palettes packed, and the cells reduced to distinct characters of palette
// indices (shared across palettes, mirrored with --flip), numbered from a
// base across VRAM's two banks. Writes and tells nothing.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "char_optimiser.hpp"
#include "character_numbers.hpp"
#include "colour_conversion.hpp"
#include "palette_packing.hpp"

/// Cells that a refusal names, at most.
constexpr size_t cells_named = 10;

struct ColourCharacterOptions {
  uint32_t max_palettes = 8;
  uint16_t base = 0;  // the first character's number, 0 to 255
  bool flip = false;  // cells may use characters mirrored
  /// Characters that come first, with their numbers (16 bytes each, at
  /// most room.numbers - base of them).
  std::span<const uint8_t> tileset;
  /// What the characters are numbered for: its banks and attribute bits,
  /// the colours a palette holds.
  const HardwareTarget* hardware = &hardware::colour_background;
  bool rows_first = false;       // cells numbered row by row rather than column by column
  bool keep_duplicates = false;  // each cell a character of its own
};

/// A cell's place: its column and row of cells.
struct CellPlace {
  uint32_t column = 0, row = 0;
};

struct CrowdedCell {
  CellPlace place;
  uint32_t colours = 0;
};

struct ColourCharacters {
  enum class Status { made, too_many_colours, too_many_palettes, too_many_characters, no_memory };
  Status status = Status::made;
  /// Made: the map (attributes with palette, bank and mirror bits) and the
  /// font, `font_length` bytes of the characters in number order.
  Characters characters;
  /// The packing: its palettes, in number order, when made; the cells past
  /// the limit when there were too many.
  PalettePacking packing;
  /// Too many colours: the first cells (row by row) of more than 4, and
  /// how many there are in all.
  std::vector<CrowdedCell> crowded;
  size_t crowded_count = 0;
  /// Too many characters: how many the picture needs.
  size_t needed_characters = 0;
};

/// The cell of `cell` (its place in the cells row by row) in a picture
/// `columns` cells wide.
inline CellPlace cell_place(size_t cell, size_t columns) {
  return CellPlace{uint32_t(cell % columns), uint32_t(cell / columns)};
}

/// Makes palettes, map and font of the finished colour picture. Palettes
/// given (--colours) are numbered first, in their colours' order; the
/// cells that fit none are packed after them.
ColourCharacters make_colour_characters(const ColourPicture& picture, const ColourCharacterOptions& options,
                                        std::span<const Palette> given_palettes = {});
