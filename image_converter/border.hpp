// Super Game Boy borders: each cell's colours besides clear in the fewest
// palettes of 15, its tile of 4 bits a pixel (the SNES layout), tiles
// shared when equal or mirrored, an all-clear tile first, and a map entry
// of 2 bytes a cell. Also the bytes the transfers take: the PCT_TRN block
// and the palettes. Writes and tells nothing.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "char_optimiser.hpp"
#include "colour_characters.hpp"
#include "colour_conversion.hpp"
#include "hardware.hpp"
#include "palette_packing.hpp"

namespace border {

constexpr uint16_t width = 256, height = 224;
constexpr size_t columns = width / 8, rows = height / 8;
/// The Game Boy screen's place: cells 6 to 25 across, 5 to 22 down.
constexpr size_t screen_left = 48, screen_top = 40, screen_width = 160, screen_height = 144;
constexpr size_t tile_bytes = hardware::sgb_border.character_bytes();
/// The PCT_TRN block: the map, its 29th row, then palettes 4 to 6.
constexpr size_t transfer_bytes = 0x860, extra_row_at = 0x700, palettes_at = 0x800;
constexpr size_t palette_bytes = 2 * hardware::sgb_border.colours_per_palette;

}  // namespace border

using BorderPalette = PaletteOf<most_border_colours>;

struct Border {
  enum class Status { made, too_many_colours, too_many_palettes, too_many_tiles, no_memory };
  Status status = Status::made;
  /// Made: the map (each cell's tile, then the high byte of its entry:
  /// palette and mirror bits) and the tiles, 32 bytes each, in number order.
  Characters characters;
  /// The palettes in number order (the first is palette 4), each colour 1
  /// to 15 of it; the cells past the 3 when there were too many.
  PalettePackingOf<most_border_colours> packing;
  /// Too many colours: the first cells (row by row) of more than 15
  /// besides clear, and how many there are in all.
  std::vector<CrowdedCell> crowded;
  size_t crowded_count = 0;
  /// Too many tiles: how many the border needs.
  size_t needed_tiles = 0;
  /// Drawn pixels where the Game Boy screen shows, which cover the game.
  uint32_t covering = 0;
};

/// Makes the palettes, map and tiles of a 256 x 224 colour picture.
Border make_border(const ColourPicture& picture);

/// The PCT_TRN block of 0x860 bytes: the map's entries little-endian, the
/// 29th row (the 28th's entries mirrored top to bottom), palettes 4 to 6
/// of 16 colours each, colour 0 of each 0x0000.
std::vector<uint8_t> border_transfer_block(const MapEntry* map, const std::vector<BorderPalette>& palettes);

/// Palettes 4 to 6 alone, 32 bytes each, as the block holds them.
std::vector<uint8_t> border_palette_bytes(const std::vector<BorderPalette>& palettes);

/// 256 x 224 colours (red, green, blue bytes) of the border as the Super
/// Game Boy shows it, clear pixels in `backdrop` (0xRRGGBB).
std::vector<uint8_t> preview_from_border(const MapEntry* map, const uint8_t* tiles,
                                         const std::vector<BorderPalette>& palettes, uint32_t backdrop);
