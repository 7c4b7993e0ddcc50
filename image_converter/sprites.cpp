#include "sprites.hpp"

#include <algorithm>
#include <array>
#include <bit>
#include <bitset>

#include "char_optimiser.hpp"
#include "character_numbers.hpp"
#include "given_packing.hpp"

namespace {

constexpr size_t character_bytes = 16;

using Unit = CharacterNumbers::Unit;

// Puts `colour` into the set (of fewer than 4) at its place in ascending
// value, as a cell's colours are kept.
void insert_in_order(ColourSet& set, uint16_t colour) {
  // Larger colours move up one slot until the gap fits: 5 put into {3, 9} moves 9 to slot 2 and
  // lands in slot 1.
  uint8_t at = set.count++;
  for (; at > 0 && set.colours[at - 1] > colour; --at) set.colours[at] = set.colours[at - 1];
  set.colours[at] = colour;
}

// The frames of the sheet and, in each, the places of its cells.
struct Cell {
  uint32_t frame = 0;
  uint32_t left = 0, top = 0;  // in the picture
};

template <typename Visit>
void for_each_cell(Sprites& sprites, uint32_t width, uint32_t height, const SpriteOptions& options, Visit visit) {
  // The divisions round down, so pixels past the last whole frame are not visited: a width of 50
  // with frames of 16 gives 3 frames and leaves 2 columns out.
  sprites.frames_across = width / options.frame_width;
  sprites.frames_down = height / options.frame_height;
  const uint32_t object_height = options.tall ? 16 : 8;
  for (uint32_t fy = 0; fy < sprites.frames_down; ++fy)
    for (uint32_t fx = 0; fx < sprites.frames_across; ++fx) {
      const uint32_t frame = uint32_t(sprites.frames.size());
      SpriteFrame f;
      f.left = fx * options.frame_width;
      f.top = fy * options.frame_height;
      // The frame is listed before its cells are visited, since the visitor indexes `frames` by
      // `cell.frame`. A frame with nothing drawn therefore stays in the list with no objects.
      sprites.frames.push_back(f);
      for (uint32_t cy = 0; cy < options.frame_height / object_height; ++cy)
        for (uint32_t cx = 0; cx < options.frame_width / 8; ++cx)
          visit(Cell{frame, f.left + 8 * cx, f.top + object_height * cy});
    }
}

// An object's character from each pixel's index (0 to 3), its two bit
// planes a row, rows top to bottom.
template <typename IndexAt>
Unit unit_of(uint32_t object_height, IndexAt index_at) {
  Unit unit{};
  for (uint32_t y = 0; y < object_height; ++y) {
    uint8_t low = 0, high = 0;
    for (uint32_t x = 0; x < 8; ++x) {
      const unsigned index = index_at(x, y);
      if (index & 1) low |= uint8_t(0x80 >> x);
      if (index & 2) high |= uint8_t(0x80 >> x);
    }
    unit[2 * y] = low;
    unit[2 * y + 1] = high;
  }
  return unit;
}

// Places an object of the unit at `cell` in its frame; false when it lies
// too far from the pivot or the frame has too many objects.
bool place_object(Sprites& sprites, CharacterNumbers& characters, const SpriteOptions& options,
                  const HardwareTarget& hardware, const Cell& cell, const Unit& unit, uint8_t palette_bits) {
  SpriteFrame& frame = sprites.frames[cell.frame];
  const int32_t dx = int32_t(cell.left - frame.left) - int32_t(options.pivot_x);
  const int32_t dy = int32_t(cell.top - frame.top) - int32_t(options.pivot_y);
  if (dx < -128 || dx > 127 || dy < -128 || dy > 127) {
    sprites.status = Sprites::Status::too_far;
    sprites.frame = cell.frame;
    sprites.far_dx = dx;
    sprites.far_dy = dy;
    return false;
  }
  if (frame.objects.size() == most_frame_objects) {
    sprites.status = Sprites::Status::too_many_objects;
    sprites.frame = cell.frame;
    return false;
  }
  const auto [number, mirror] = options.keep_duplicates
                                    ? std::pair<uint32_t, uint8_t>{characters.append_own(unit.data()), 0}
                                    : characters.add(unit);
  const uint32_t placed = uint32_t(options.base) + number;
  const uint32_t per_bank = hardware.characters_per_bank;
  const uint8_t bank = placed >= per_bank ? hardware.attributes.bank : 0;
  frame.objects.push_back(SpriteObject{dy, dx, uint8_t(placed % per_bank), uint8_t(palette_bits | bank | mirror)});
  ++sprites.objects;
  return true;
}

// The busiest line of each frame, and the font's count against its room.
void finish(Sprites& sprites, CharacterNumbers& characters, const SpriteOptions& options, size_t room) {
  for (SpriteFrame& frame : sprites.frames) frame.most_on_a_line = most_on_a_line(frame.objects, options.tall);
  sprites.font = std::move(characters.font());
  sprites.characters = sprites.font.size() / character_bytes;
  sprites.room = room;
  if (sprites.characters > room) {
    sprites.status = Sprites::Status::too_many_characters;
    sprites.needed_characters = sprites.characters;
  }
}

}  // namespace

uint32_t most_on_a_line(std::span<const SpriteObject> objects, bool tall) {
  // A line for each place from the pivot that a signed byte holds, and
  // those that a tall object reaching from the last place covers.
  std::array<uint32_t, 256 + 15> lines{};
  const uint32_t object_height = tall ? 16 : 8;
  uint32_t most = 0;
  for (const SpriteObject& object : objects) {
    if (object.dy < -128 || object.dy > 127) continue;  // no object is placed there
    const size_t top = size_t(object.dy + 128);
    for (uint32_t y = 0; y < object_height; ++y) most = std::max(most, ++lines[top + y]);
  }
  return most;
}

Sprites make_grey_sprites(const Picture& picture, const SpriteOptions& options) {
  Sprites sprites;
  const HardwareTarget& hardware = options.hardware ? *options.hardware : hardware::grey_objects;
  const uint32_t object_height = options.tall ? 16 : 8;
  const size_t column_bytes = 2 * size_t(picture.height);
  // Where nothing in the picture is clear, value 0 is: the objects' colour 0.
  const bool marks = picture.drawn && picture.has_clear;
  const auto value_at = [&](uint32_t x, uint32_t y) {
    const uint8_t* planes = picture.bytes.get() + (x / 8) * column_bytes + 2 * size_t(y);
    const uint8_t bit = uint8_t(0x80 >> (x % 8));
    return unsigned((planes[0] & bit) ? 1 : 0) | unsigned((planes[1] & bit) ? 2 : 0);
  };
  // A pixel's shade, or 4 when it is clear.
  const auto shade_at = [&](uint32_t x, uint32_t y) {
    const unsigned value = value_at(x, y);
    return (marks ? picture.drawn_at(x, y) : value != 0) ? value : 4u;
  };
  // Each object's shades, a bit each; a cell with none makes no object.
  struct Found {
    Cell cell;
    uint8_t shades = 0;
  };
  std::vector<Found> found;
  uint8_t every_shade = 0;
  for_each_cell(sprites, picture.width, picture.height, options, [&](const Cell& cell) {
    uint8_t shades = 0;
    for (uint32_t y = 0; y < object_height; ++y)
      for (uint32_t x = 0; x < 8; ++x) {
        const unsigned shade = shade_at(cell.left + x, cell.top + y);
        if (shade < 4) shades |= uint8_t(1u << shade);
      }
    if (shades == 0) return;
    const unsigned count = unsigned(std::popcount(shades));
    if (count > hardware.colours_per_cell()) {
      if (sprites.crowded.size() < 10) sprites.crowded.push_back(ObjectPlace{cell.left, cell.top, 8, object_height, count});
      ++sprites.crowded_count;
      return;
    }
    every_shade |= shades;
    found.push_back(Found{cell, shades});
  });
  if (sprites.crowded_count > 0) {
    sprites.status = Sprites::Status::too_many_colours;
    return sprites;
  }
  // Each palette's index of each shade. A sheet that draws no white shows
  // its shades as they are through OBP0 (0xE4); else the objects' shades,
  // clear (4) a colour of each, are packed into the object palettes, and
  // each palette holds its shades in order from index 1.
  std::vector<std::array<uint8_t, 4>> index_of(1, std::array<uint8_t, 4>{0, 1, 2, 3});
  if (every_shade & 1) {
    std::vector<ColourSet> sets;
    sets.reserve(found.size());
    for (const Found& f : found) {
      ColourSet set;
      for (uint16_t shade = 0; shade < 4; ++shade)
        if (f.shades & (1u << shade)) set.colours[set.count++] = shade;
      set.colours[set.count++] = 4;
      sets.push_back(set);
    }
    sprites.packing = pack_palettes(sets, hardware.palettes, palette_search_budget, hardware.colours_per_palette);
    if (!sprites.packing.fits()) {
      for (size_t k : sprites.packing.past_limit)
        sprites.past_limit.push_back(ObjectPlace{found[k].cell.left, found[k].cell.top, 8, object_height, 0});
      sprites.status = Sprites::Status::too_many_palettes;
      return sprites;
    }
    index_of.assign(sprites.packing.palettes.size(), std::array<uint8_t, 4>{});
    for (size_t p = 0; p < sprites.packing.palettes.size(); ++p) {
      uint8_t in_palette = 0;
      for (uint8_t k = 0; k < sprites.packing.palettes[p].count; ++k)
        if (sprites.packing.palettes[p].colours[k] < 4) in_palette |= uint8_t(1u << sprites.packing.palettes[p].colours[k]);
      uint8_t index = 1, shades = 0;
      for (uint8_t shade = 0; shade < 4; ++shade)
        if (in_palette & (1u << shade)) {
          index_of[p][shade] = index;
          shades |= uint8_t(shade << (2 * index));
          ++index;
        }
      sprites.registers[p] = shades;
    }
  }
  const CharacterRoom room = room_of(hardware);
  CharacterNumbers characters(options.tall, options.flip, options.tileset, room.numbers - options.base,
                              hardware.attributes);
  for (size_t k = 0; k < found.size(); ++k) {
    const Cell& cell = found[k].cell;
    const uint32_t number = sprites.packing.cell_palette.empty() ? 0 : sprites.packing.cell_palette[k];
    const Unit unit = unit_of(object_height, [&](uint32_t x, uint32_t y) {
      const unsigned shade = shade_at(cell.left + x, cell.top + y);
      return shade < 4 ? unsigned(index_of[number][shade]) : 0u;
    });
    if (!place_object(sprites, characters, options, hardware, cell, unit, hardware.attributes.palette_bits(number)))
      return sprites;
  }
  finish(sprites, characters, options, room.numbers - options.base);
  return sprites;
}

Sprites make_colour_sprites(const ColourPicture& picture, const SpriteOptions& options) {
  Sprites sprites;
  const HardwareTarget& hardware = options.hardware ? *options.hardware : hardware::colour_objects;
  const uint32_t object_height = options.tall ? 16 : 8;
  // Each object's colours besides clear; a cell with none makes no object.
  struct Found {
    Cell cell;
    ColourSet set;
  };
  std::vector<Found> found;
  std::bitset<32768> used;
  for_each_cell(sprites, picture.width, picture.height, options, [&](const Cell& cell) {
    std::array<uint16_t, 128> seen{};
    uint32_t distinct = 0;
    for (uint32_t y = 0; y < object_height; ++y)
      for (uint32_t x = 0; x < 8; ++x) {
        if (picture.clear_at(cell.left + x, cell.top + y)) continue;
        const uint16_t colour = picture.colour_at(cell.left + x, cell.top + y);
        if (std::find(seen.begin(), seen.begin() + distinct, colour) == seen.begin() + distinct) seen[distinct++] = colour;
      }
    if (distinct == 0) return;
    if (distinct > hardware.colours_per_cell()) {
      if (sprites.crowded.size() < 10) sprites.crowded.push_back(ObjectPlace{cell.left, cell.top, 8, object_height, distinct});
      ++sprites.crowded_count;
      return;
    }
    Found f{cell, {}};
    for (uint32_t k = 0; k < distinct; ++k) used.set(seen[k]);
    for (uint32_t k = 0; k < distinct; ++k) insert_in_order(f.set, seen[k]);
    found.push_back(f);
  });
  if (sprites.crowded_count > 0) {
    sprites.status = Sprites::Status::too_many_colours;
    return sprites;
  }
  // Every object's palette holds clear as a colour of its own: a 15-bit
  // value that no object uses stands for it, so that 4-colour palettes
  // leave 3 for the colours.
  for (const GivenPalette& palette : options.given_palettes)
    for (uint8_t k = 1; k < palette.count; ++k)
      if (!palette.colours[k].clear) used.set(palette.colours[k].colour);
  uint16_t clear = 0;
  while (clear < 0x7FFF && used.test(clear)) ++clear;
  std::vector<ColourSet> sets;
  sets.reserve(found.size());
  for (Found& f : found) {
    ColourSet set = f.set;
    insert_in_order(set, clear);
    sets.push_back(set);
  }
  if (options.given_palettes.empty()) {
    sprites.packing = pack_palettes(sets, options.max_palettes, palette_search_budget, hardware.colours_per_palette);
  } else {
    const std::vector<Palette> given = given_hardware_palettes(options.given_palettes, clear, true);
    sprites.packing = pack_after_given(sets, given, options.max_palettes, hardware.colours_per_palette);
  }
  if (!sprites.packing.fits()) {
    for (size_t k : sprites.packing.past_limit)
      sprites.past_limit.push_back(ObjectPlace{found[k].cell.left, found[k].cell.top, 8, object_height, 0});
    sprites.status = Sprites::Status::too_many_palettes;
    return sprites;
  }
  // Clear first in each palette (index 0, which the hardware does not
  // show: written as black), its colours after it in their order.
  for (Palette& palette : sprites.packing.palettes) {
    Palette ordered;
    ordered.colours[0] = 0;
    ordered.count = 1;
    for (uint8_t k = 0; k < palette.count; ++k)
      if (palette.colours[k] != clear) ordered.colours[ordered.count++] = palette.colours[k];
    palette = ordered;
  }
  const CharacterRoom room = room_of(hardware);
  CharacterNumbers characters(options.tall, options.flip, options.tileset, room.numbers - options.base,
                              hardware.attributes);
  for (size_t k = 0; k < found.size(); ++k) {
    const Cell& cell = found[k].cell;
    const uint32_t number = sprites.packing.cell_palette[k];
    const Palette& palette = sprites.packing.palettes[number];
    const Unit unit = unit_of(object_height, [&](uint32_t x, uint32_t y) {
      if (picture.clear_at(cell.left + x, cell.top + y)) return 0u;
      const uint16_t colour = picture.colour_at(cell.left + x, cell.top + y);
      unsigned index = 1;
      while (index + 1 < palette.count && palette.colours[index] != colour) ++index;
      return index;
    });
    if (!place_object(sprites, characters, options, hardware, cell, unit, hardware.attributes.palette_bits(number)))
      return sprites;
  }
  finish(sprites, characters, options, room.numbers - options.base);
  return sprites;
}
