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

/// A cell's pixels: each one's place among its colours in order of first
/// sight plus 1 (0: clear), and those colours.
struct CellPixels {
  std::array<uint8_t, 64> place{};
  std::array<uint16_t, most_border_colours> seen{};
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

/// A pixel value's 4 bits spread one into each byte: bit 8p of the
/// number is bit p of the value, so that a row's pixels, each shifted to
/// its place, give the 4 planes' bytes at once.
constexpr std::array<uint32_t, 16> spread_bits = [] {
  std::array<uint32_t, 16> table{};
  for (uint32_t v = 0; v < 16; ++v) table[v] = (v & 1) | (v & 2) << 7 | (v & 4) << 14 | (v & 8) << 21;
  return table;
}();

/// A palette's colours in ascending value, each with its place plus 1:
/// a cell's colours are found in it by a binary search.
struct PaletteIndex {
  std::array<uint32_t, most_border_colours> entries{};  // colour << 8 | value
  uint32_t count = 0;
  explicit PaletteIndex(const BorderPalette& palette) : count(palette.count) {
    for (uint32_t k = 0; k < count; ++k) entries[k] = uint32_t(palette.colours[k]) << 8 | (k + 1);
    std::sort(entries.begin(), entries.begin() + count);
  }
  uint32_t value_of(uint16_t colour) const {
    const auto at = std::lower_bound(entries.begin(), entries.begin() + count, uint32_t(colour) << 8);
    return at != entries.begin() + count && *at >> 8 == colour ? *at & 0xFF : 1;
  }
};

/// The tile of a cell's pixels (its first `colours` colours) under
/// `palette`: clear is value 0, a colour its place in the palette plus 1.
/// Planes 0 and 1 interleaved by row, then planes 2 and 3.
Tile tile_of(const CellPixels& cell, uint32_t colours, const PaletteIndex& palette) {
  // Each of the cell's colours found in the palette once, as its planes' bits.
  std::array<uint32_t, most_border_colours + 1> spread_of{};
  for (uint32_t k = 0; k < colours; ++k) spread_of[k + 1] = spread_bits[palette.value_of(cell.seen[k])];
  Tile tile;
  for (size_t y = 0; y < 8; ++y) {
    // Bit 8p + 7 - x of `planes` is plane p's bit of pixel x.
    const uint8_t* place = &cell.place[8 * y];
    uint32_t planes = 0;
    for (size_t x = 0; x < 8; ++x) planes |= spread_of[place[x]] << (7 - x);
    tile[2 * y] = uint8_t(planes);
    tile[2 * y + 1] = uint8_t(planes >> 8);
    tile[16 + 2 * y] = uint8_t(planes >> 16);
    tile[16 + 2 * y + 1] = uint8_t(planes >> 24);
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

/// The Game Boy screen's place is whole cells.
bool in_screen(size_t column, size_t row) {
  return column >= border::screen_left / 8 && column < (border::screen_left + border::screen_width) / 8 &&
         row >= border::screen_top / 8 && row < (border::screen_top + border::screen_height) / 8;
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
  // Where each colour was last found, by a few bits of it: the cell (plus
  // 1) above bit 8, its place below, so that a colour seen before in the
  // cell is mostly found without a search.
  std::vector<uint32_t> found(4096, 0);
  for (size_t cell = 0; cell < cells; ++cell) {
    const CellPlace place = cell_place(cell, columns);
    CellPixels& cell_pixels = pixels[cell];
    std::array<uint16_t, 64> seen;
    uint32_t distinct = 0, drawn = 0;
    // Neighbours often share a colour: the last one found is tried first.
    uint16_t last_held = 0;
    uint8_t last_place = 0;
    for (size_t y = 0; y < 8; ++y) {
      const uint16_t* row = &picture.pixels[(8 * place.row + y) * border::width + 8 * place.column];
      for (size_t x = 0; x < 8; ++x) {
        const uint16_t held = row[x];
        if (held == 0) continue;  // clear
        ++drawn;
        if (held != last_held) {
          const uint16_t colour = ColourPicture::colour(held);
          uint32_t& hint = found[(colour ^ colour >> 12) & 0xFFF];
          uint32_t k = hint & 0xFF;
          if (hint >> 8 != cell + 1 || seen[k] != colour) {
            k = 0;
            while (k < distinct && seen[k] != colour) ++k;
            if (k == distinct) seen[distinct++] = colour;
            hint = uint32_t(cell + 1) << 8 | k;
          }
          last_held = held;
          last_place = uint8_t(k < most_border_colours ? k + 1 : 0);
        }
        cell_pixels.place[8 * y + x] = last_place;
      }
    }
    if (in_screen(place.column, place.row)) made.covering += drawn;
    any_clear_cell |= distinct == 0;
    if (distinct > most_border_colours) {
      if (made.crowded.size() < cells_named) made.crowded.push_back(CrowdedCell{place, distinct});
      ++made.crowded_count;
      continue;
    }
    std::copy_n(seen.begin(), distinct, cell_pixels.seen.begin());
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
  std::vector<PaletteIndex> indexes;
  for (const BorderPalette& palette : made.packing.palettes) indexes.emplace_back(palette);
  // An all-clear border has no palette at all: its cells need none.
  if (indexes.empty()) indexes.emplace_back(BorderPalette{});
  TileNumbers numbers;
  if (any_clear_cell) numbers.add(Tile{});
  const unsigned palette_shift = unsigned(std::countr_zero(target.attributes.palette));
  for (size_t i = 0; i < columns; ++i)
    for (size_t j = 0; j < rows; ++j) {
      const size_t cell = j * columns + i;
      const uint32_t palette = made.packing.cell_palette[cell];
      const auto [number, mirror] = numbers.add(tile_of(pixels[cell], sets[cell].count, indexes[palette]));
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
