#include "border.hpp"

#include <algorithm>
#include <bit>

#include "character_numbers.hpp"
#include "colour15.hpp"
#include "mirroring.hpp"

namespace {

constexpr const HardwareTarget& target = hardware::sgb_border;
using Tile = std::array<uint8_t, border::tile_bytes>;
using CellSet = ColourSetOf<most_border_colours>;

/// A cell's pixels: each one's colour, and which are clear.
struct CellPixels {
  std::array<uint16_t, 64> colour{};
  uint64_t clear = 0;  // bit 8y + x
};

/// Top to bottom: the rows of each half (planes 0 and 1, then 2 and 3)
/// reversed.
Tile mirrored_y_tile(const Tile& tile) {
  Tile out;
  for (size_t half = 0; half < 32; half += 16)
    for (size_t row = 0; row < 8; ++row) {
      out[half + 2 * row] = tile[half + 2 * (7 - row)];
      out[half + 2 * row + 1] = tile[half + 2 * (7 - row) + 1];
    }
  return out;
}

/// The tile of a cell's pixels under `palette`: clear is colour 0, a
/// colour its place in the palette plus 1. Planes 0 and 1 interleaved by
/// row, then planes 2 and 3.
Tile tile_of(const CellPixels& cell, const BorderPalette& palette) {
  Tile tile{};
  for (size_t y = 0; y < 8; ++y)
    for (size_t x = 0; x < 8; ++x) {
      const size_t at = 8 * y + x;
      if (cell.clear >> at & 1) continue;
      unsigned index = 0;
      while (index + 1u < palette.count && palette.colours[index] != cell.colour[at]) ++index;
      const unsigned value = index + 1;
      const uint8_t bit = uint8_t(0x80u >> x);
      if (value & 1) tile[2 * y] |= bit;
      if (value & 2) tile[2 * y + 1] |= bit;
      if (value & 4) tile[16 + 2 * y] |= bit;
      if (value & 8) tile[16 + 2 * y + 1] |= bit;
    }
  return tile;
}

/// Tiles numbered in order of first appearance; a tile equal to one before
/// it mirrored takes that one's number and mirror bits.
class TileNumbers {
 public:
  TileNumbers() : index_(256) { tiles_.reserve(256 * border::tile_bytes); }

  std::pair<uint32_t, uint8_t> add(const Tile& tile) {
    size_t slot;
    const uint32_t found = index_.find(tile.data(), index_.hash(tile.data()), key_at(), slot);
    if (found != absent) return {found, 0};
    const Tile x = mirrored_x(tile);
    const Tile mirrors[3] = {x, mirrored_y_tile(tile), mirrored_y_tile(x)};
    const uint8_t bits[3] = {target.attributes.mirrored_x, target.attributes.mirrored_y,
                             uint8_t(target.attributes.mirrored_x | target.attributes.mirrored_y)};
    for (size_t k = 0; k < 3; ++k)
      if (const uint32_t number = index_.find(mirrors[k].data(), key_at()); number != absent) return {number, bits[k]};
    const uint32_t number = uint32_t(count());
    tiles_.insert(tiles_.end(), tile.begin(), tile.end());
    index_.add(slot, number, key_at());
    return {number, 0};
  }
  size_t count() const { return tiles_.size() / border::tile_bytes; }
  const std::vector<uint8_t>& tiles() const { return tiles_; }

 private:
  static constexpr uint32_t absent = KeyIndex<border::tile_bytes>::absent;
  struct KeyAt {
    const uint8_t* tiles;
    const uint8_t* operator()(uint32_t number) const { return tiles + border::tile_bytes * size_t(number); }
  };
  KeyAt key_at() const { return KeyAt{tiles_.data()}; }

  std::vector<uint8_t> tiles_;
  KeyIndex<border::tile_bytes> index_;
};

bool in_screen(size_t x, size_t y) {
  return x >= border::screen_left && x < border::screen_left + border::screen_width && y >= border::screen_top &&
         y < border::screen_top + border::screen_height;
}

void put16(uint8_t* at, uint16_t value) {
  at[0] = uint8_t(value & 0xFF);
  at[1] = uint8_t(value >> 8);
}

}  // namespace

Border make_border(const ColourPicture& picture) {
  using border::columns;
  using border::rows;
  Border made;
  constexpr size_t cells = columns * rows;

  // Each cell's pixels and its colours besides clear, row by row.
  std::vector<CellPixels> pixels(cells);
  std::vector<CellSet> sets(cells);
  bool any_clear_cell = false;
  for (size_t cell = 0; cell < cells; ++cell) {
    const CellPlace place = cell_place(cell, columns);
    CellPixels& cell_pixels = pixels[cell];
    std::array<uint16_t, 64> seen;
    uint32_t distinct = 0;
    for (size_t y = 0; y < 8; ++y)
      for (size_t x = 0; x < 8; ++x) {
        const size_t px = 8 * place.column + x, py = 8 * place.row + y;
        if (picture.clear_at(px, py)) {
          cell_pixels.clear |= uint64_t(1) << (8 * y + x);
          continue;
        }
        if (in_screen(px, py)) ++made.covering;
        const uint16_t colour = picture.colour_at(px, py);
        cell_pixels.colour[8 * y + x] = colour;
        if (std::find(seen.begin(), seen.begin() + distinct, colour) == seen.begin() + distinct)
          seen[distinct++] = colour;
      }
    any_clear_cell |= distinct == 0;
    if (distinct > most_border_colours) {
      if (made.crowded.size() < cells_named) made.crowded.push_back(CrowdedCell{place, distinct});
      ++made.crowded_count;
      continue;
    }
    std::sort(seen.begin(), seen.begin() + distinct);
    std::copy_n(seen.begin(), distinct, sets[cell].colours.begin());
    sets[cell].count = uint8_t(distinct);
  }
  if (made.crowded_count > 0) {
    made.status = Border::Status::too_many_colours;
    return made;
  }

  made.packing = pack_palettes_of<most_border_colours>(sets, target.palettes);
  if (!made.packing.fits()) {
    made.status = Border::Status::too_many_palettes;
    return made;
  }

  // The tiles in order of first appearance, cells column by column, after
  // the all-clear tile when a cell is all clear.
  Characters& characters = made.characters;
  characters.map_size = cells;
  characters.map.reset(static_cast<MapEntry*>(std::calloc(cells, sizeof(MapEntry))));
  if (!characters.map) {
    made.status = Border::Status::no_memory;
    return made;
  }
  static const BorderPalette none{};
  TileNumbers numbers;
  if (any_clear_cell) numbers.add(Tile{});
  const unsigned palette_shift = unsigned(std::countr_zero(target.attributes.palette));
  for (size_t i = 0; i < columns; ++i)
    for (size_t j = 0; j < rows; ++j) {
      const size_t cell = j * columns + i;
      const uint32_t palette = made.packing.cell_palette[cell];
      // An all-clear border has no palette at all: its cells need none.
      const BorderPalette& colours = palette < made.packing.palettes.size() ? made.packing.palettes[palette] : none;
      const auto [number, mirror] = numbers.add(tile_of(pixels[cell], colours));
      characters.map[cell] =
          MapEntry{uint8_t(number & 0xFF), uint8_t((target.first_palette + palette) << palette_shift | mirror)};
    }
  if (numbers.count() > target.character_room()) {
    made.status = Border::Status::too_many_tiles;
    made.needed_tiles = numbers.count();
    return made;
  }
  characters.font = allocate_zeroed(numbers.tiles().size());
  if (!characters.font) {
    made.status = Border::Status::no_memory;
    return made;
  }
  std::copy(numbers.tiles().begin(), numbers.tiles().end(), characters.font.get());
  characters.font_length = uint16_t(numbers.tiles().size());
  characters.status = Characters::Status::made;
  return made;
}

std::vector<uint8_t> border_palette_bytes(const std::vector<BorderPalette>& palettes) {
  std::vector<uint8_t> bytes(size_t(target.palettes) * border::palette_bytes, 0);
  for (size_t p = 0; p < palettes.size() && p < target.palettes; ++p)
    for (size_t k = 0; k < palettes[p].count; ++k)
      put16(&bytes[p * border::palette_bytes + 2 * (k + 1)], palettes[p].colours[k]);
  return bytes;
}

std::vector<uint8_t> border_transfer_block(const MapEntry* map, const std::vector<BorderPalette>& palettes) {
  std::vector<uint8_t> block(border::transfer_bytes, 0);
  for (size_t cell = 0; cell < border::columns * border::rows; ++cell) {
    block[2 * cell] = map[cell].character;
    block[2 * cell + 1] = map[cell].attributes;
  }
  // The row the Super Game Boy shows below the 28th at times: the 28th
  // mirrored top to bottom, so that it continues the picture's edge.
  const MapEntry* last = map + (border::rows - 1) * border::columns;
  for (size_t column = 0; column < border::columns; ++column) {
    block[border::extra_row_at + 2 * column] = last[column].character;
    block[border::extra_row_at + 2 * column + 1] = uint8_t(last[column].attributes ^ target.attributes.mirrored_y);
  }
  const std::vector<uint8_t> colours = border_palette_bytes(palettes);
  std::copy(colours.begin(), colours.end(), block.begin() + border::palettes_at);
  return block;
}

std::vector<uint8_t> preview_from_border(const MapEntry* map, const uint8_t* tiles,
                                         const std::vector<BorderPalette>& palettes, uint32_t backdrop) {
  const AttributeBits& bits = target.attributes;
  const unsigned palette_shift = unsigned(std::countr_zero(bits.palette));
  std::vector<uint8_t> rgb(3 * size_t(border::width) * border::height);
  for (size_t y = 0; y < border::height; ++y)
    for (size_t x = 0; x < border::width; ++x) {
      const MapEntry entry = map[(y / 8) * border::columns + x / 8];
      const uint8_t* tile = tiles + border::tile_bytes * entry.character;
      const size_t row = (entry.attributes & bits.mirrored_y) ? 7 - y % 8 : y % 8;
      const unsigned column = (entry.attributes & bits.mirrored_x) ? 7 - unsigned(x % 8) : unsigned(x % 8);
      const uint8_t mask = uint8_t(0x80u >> column);
      const unsigned value = ((tile[2 * row] & mask) ? 1u : 0u) | ((tile[2 * row + 1] & mask) ? 2u : 0u) |
                             ((tile[16 + 2 * row] & mask) ? 4u : 0u) | ((tile[17 + 2 * row] & mask) ? 8u : 0u);
      uint8_t* out = &rgb[3 * (y * border::width + x)];
      if (value == 0) {
        out[0] = uint8_t(backdrop >> 16);
        out[1] = uint8_t(backdrop >> 8);
        out[2] = uint8_t(backdrop);
        continue;
      }
      const unsigned palette = ((entry.attributes & bits.palette) >> palette_shift) - target.first_palette;
      const uint16_t colour = palettes[palette].colours[value - 1];
      out[0] = component8(colour & 0x1F);
      out[1] = component8((colour >> 5) & 0x1F);
      out[2] = component8((colour >> 10) & 0x1F);
    }
  return rgb;
}
