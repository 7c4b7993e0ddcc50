// Sprites and metatiles on pictures made from the input: a grey or colour
// picture of random size, cut into frames of random size (8 x 8 or 8 x 16
// objects, a random pivot, with or without --flip, every object kept or
// not; grey with or without marks of drawn pixels, so that a drawn white
// takes OBP0 or OBP1), or its map into blocks.
// Checks that drawing each frame's objects from the font (and palettes)
// gives the frame back, that a refusal has its cause, and that the block
// map expanded through the definitions gives the map back; the busiest
// line of each frame and the distinct count are checked against their own
// plain counts.
#include <algorithm>
#include <array>
#include <cstdint>
#include <set>
#include <vector>

#include "char_optimiser.hpp"
#include "colour_characters.hpp"
#include "colour_conversion.hpp"
#include "fuzz_bytes.hpp"
#include "fuzz_check.hpp"
#include "given_colours.hpp"
#include "given_packing.hpp"
#include "metatiles.hpp"
#include "picture.hpp"
#include "sprites.hpp"

namespace {

// The index (0 to 3) of pixel (x, y) of an object as it shows: its unit's
// rows (16 or 32 bytes) with the mirror bits applied.
unsigned object_index(const uint8_t* unit, bool tall, uint8_t attributes, uint32_t x, uint32_t y) {
  const uint32_t rows = tall ? 16 : 8;
  const uint32_t row = (attributes & 0x40) ? rows - 1 - y : y;
  const uint32_t column = (attributes & 0x20) ? 7 - x : x;
  const uint8_t bit = uint8_t(0x80 >> column);
  return ((unit[2 * row] & bit) ? 1u : 0u) | ((unit[2 * row + 1] & bit) ? 2u : 0u);
}

// Every frame drawn from its objects: the index each pixel shows and the
// palette it comes from, or none (clear). Objects must not overlap (the
// cells of a frame do not) and must lie inside their frame.
struct Drawn {
  std::vector<int> index;    // -1: clear
  std::vector<int> palette;
};

Drawn draw_frames(const Sprites& sprites, const SpriteOptions& options, uint32_t width, uint32_t height,
                  bool colour) {
  Drawn drawn{std::vector<int>(size_t(width) * height, -1), std::vector<int>(size_t(width) * height, -1)};
  const uint32_t rows = options.tall ? 16 : 8;
  for (const SpriteFrame& frame : sprites.frames) {
    FUZZ_CHECK(frame.objects.size() <= most_frame_objects);
    // The busiest line: the objects that cover each line of the frame.
    std::vector<uint32_t> on_line(options.frame_height, 0);
    for (const SpriteObject& object : frame.objects)
      for (uint32_t y = 0; y < rows; ++y) {
        const int64_t line = int64_t(options.pivot_y) + object.dy + y;
        if (line >= 0 && line < int64_t(on_line.size())) ++on_line[size_t(line)];
      }
    FUZZ_CHECK(frame.most_on_a_line == *std::max_element(on_line.begin(), on_line.end()));
    for (const SpriteObject& object : frame.objects) {
      FUZZ_CHECK(object.dx >= -128 && object.dx <= 127 && object.dy >= -128 && object.dy <= 127);
      // Over the background; grey objects through OBP0 or OBP1 (bit 4).
      FUZZ_CHECK((object.attributes & (colour ? 0x90 : 0x80)) == 0);
      if (!colour) FUZZ_CHECK((object.attributes & 0x0F) == 0);
      size_t number = object.character + ((object.attributes & 0x08) ? 256 : 0);
      FUZZ_CHECK(number >= options.base);
      number -= options.base;
      if (options.tall) FUZZ_CHECK(number % 2 == 0);
      FUZZ_CHECK((number + (options.tall ? 2 : 1)) * 16 <= sprites.font.size());
      const int64_t left = int64_t(frame.left) + options.pivot_x + object.dx;
      const int64_t top = int64_t(frame.top) + options.pivot_y + object.dy;
      FUZZ_CHECK(left >= frame.left && left + 8 <= frame.left + options.frame_width);
      FUZZ_CHECK(top >= frame.top && top + rows <= frame.top + options.frame_height);
      for (uint32_t y = 0; y < rows; ++y)
        for (uint32_t x = 0; x < 8; ++x) {
          const size_t at = size_t(top + y) * width + size_t(left + x);
          FUZZ_CHECK(drawn.index[at] == -1);
          drawn.index[at] = int(object_index(&sprites.font[number * 16], options.tall, object.attributes, x, y));
          drawn.palette[at] = colour ? object.attributes & 0x07 : (object.attributes >> 4) & 1;
        }
    }
  }
  return drawn;
}

// The frames' pixels, the ones drawn and the ones left clear, as the
// objects show them; pixels of no whole frame are not looked at.
template <typename Check>
void for_frame_pixels(const Sprites& sprites, const SpriteOptions& options, Check check) {
  for (const SpriteFrame& frame : sprites.frames)
    for (uint32_t y = frame.top; y < frame.top + options.frame_height; ++y)
      for (uint32_t x = frame.left; x < frame.left + options.frame_width; ++x) check(x, y);
}

// Every object kept (--keep-duplicates): the characters follow the objects'
// order, one unit each.
void check_kept(const Sprites& sprites, const SpriteOptions& options) {
  if (!options.keep_duplicates) return;
  size_t next = options.base;
  for (const SpriteFrame& frame : sprites.frames)
    for (const SpriteObject& object : frame.objects) {
      FUZZ_CHECK(object.character + ((object.attributes & 0x08) ? 256u : 0u) == next);
      FUZZ_CHECK((object.attributes & 0x60) == 0);  // none mirrored
      next += options.tall ? 2 : 1;
    }
  FUZZ_CHECK(next - options.base == sprites.characters);
}

// Grey sprites: what the picture leaves clear (with marks of what was
// drawn and something clear; else value 0) shows nothing, every drawn pixel
// its own shade through its object's register, white too.
void check_grey_sprites(const Picture& picture, const SpriteOptions& options) {
  const Sprites sprites = make_grey_sprites(picture, options);
  const bool marks = picture.drawn && picture.has_clear;
  switch (sprites.status) {
    case Sprites::Status::too_many_characters: FUZZ_CHECK(sprites.characters > 256u - options.base); return;
    case Sprites::Status::too_many_colours:
      FUZZ_CHECK(marks && sprites.crowded_count > 0 && sprites.crowded[0].colours == 4);
      return;
    case Sprites::Status::too_many_palettes:
      FUZZ_CHECK(marks && sprites.packing.palettes.size() > 2 && !sprites.past_limit.empty());
      return;
    case Sprites::Status::too_far: return;
    case Sprites::Status::too_many_objects: return;
    case Sprites::Status::made: break;
  }
  FUZZ_CHECK(sprites.frames.size() == size_t(picture.width / options.frame_width) * (picture.height / options.frame_height));
  check_kept(sprites, options);
  const Drawn drawn = draw_frames(sprites, options, picture.width, picture.height, false);
  bool white = false;
  for_frame_pixels(sprites, options, [&](uint32_t x, uint32_t y) {
    const size_t at = size_t(y) * picture.width + x;
    const int shown = drawn.index[at];
    const unsigned value = grey_value(picture, x, y);
    if (!(marks ? picture.drawn_at(x, y) : value != 0)) {
      FUZZ_CHECK(shown <= 0);
      return;
    }
    white |= value == 0;
    FUZZ_CHECK(shown > 0 && size_t(drawn.palette[at]) < sprites.registers.size());
    FUZZ_CHECK(((sprites.registers[size_t(drawn.palette[at])] >> (2 * shown)) & 3) == value);
  });
  // A sheet that draws no white keeps its values as the indices, OBP0 0xE4.
  if (!white && sprites.packing.palettes.empty()) {
    FUZZ_CHECK(sprites.registers[0] == 0xE4 && sprites.registers[1] == 0xE4);
    for (const SpriteFrame& frame : sprites.frames)
      for (const SpriteObject& object : frame.objects) FUZZ_CHECK((object.attributes & 0x10) == 0);
  }
}

void check_colour_sprites(const ColourPicture& picture, const SpriteOptions& options) {
  const Sprites sprites = make_colour_sprites(picture, options);
  switch (sprites.status) {
    case Sprites::Status::too_many_colours: FUZZ_CHECK(sprites.crowded_count > 0 && sprites.crowded[0].colours > 3); return;
    case Sprites::Status::too_many_palettes: FUZZ_CHECK(sprites.packing.palettes.size() > options.max_palettes); return;
    case Sprites::Status::too_many_characters: FUZZ_CHECK(sprites.characters > 512u - options.base); return;
    case Sprites::Status::too_far: return;
    case Sprites::Status::too_many_objects: return;
    case Sprites::Status::made: break;
  }
  check_kept(sprites, options);
  const Drawn drawn = draw_frames(sprites, options, picture.width, picture.height, true);
  for (const Palette& palette : sprites.packing.palettes) FUZZ_CHECK(palette.colours[0] == 0 && palette.count >= 2);
  for_frame_pixels(sprites, options, [&](uint32_t x, uint32_t y) {
    const size_t at = size_t(y) * picture.width + x;
    const int shown = drawn.index[at];
    if (shown <= 0) {
      FUZZ_CHECK(picture.clear_at(x, y));
      return;
    }
    FUZZ_CHECK(!picture.clear_at(x, y));
    FUZZ_CHECK(size_t(drawn.palette[at]) < sprites.packing.palettes.size());
    const Palette& palette = sprites.packing.palettes[size_t(drawn.palette[at])];
    FUZZ_CHECK(shown < palette.count);
    FUZZ_CHECK(palette.colours[size_t(shown)] == picture.colour_at(x, y));
  });
}

// Given palettes (--colours) come first, as given; every cell takes a
// palette that holds its colours, the lowest given one when one does, and
// its character through that palette gives the cell back.
void check_given_background(const ColourPicture& picture, const std::vector<GivenPalette>& given,
                            uint32_t max_palettes) {
  const std::vector<Palette> palettes = given_hardware_palettes(given, ColourPicture::white, false);
  const ColourCharacters made =
      make_colour_characters(picture, ColourCharacterOptions{max_palettes, 0, false, {}}, palettes);
  const size_t columns = picture.width / 8u, rows = picture.height / 8u;
  const auto cell_colours_at = [&](size_t i, size_t j) {
    std::set<uint16_t> colours;
    for (size_t y = 0; y < 8; ++y)
      for (size_t x = 0; x < 8; ++x) colours.insert(picture.colour_at(8 * i + x, 8 * j + y));
    return colours;
  };
  const auto holds = [](const Palette& palette, const std::set<uint16_t>& colours) {
    for (uint16_t c : colours)
      if (std::find(palette.colours.begin(), palette.colours.begin() + palette.count, c) ==
          palette.colours.begin() + palette.count)
        return false;
    return true;
  };
  const auto lowest_given = [&](const std::set<uint16_t>& colours) {
    size_t k = 0;
    while (k < palettes.size() && !holds(palettes[k], colours)) ++k;
    return k;
  };
  if (made.status == ColourCharacters::Status::too_many_palettes) {
    FUZZ_CHECK(!made.packing.past_limit.empty());
    for (size_t cell : made.packing.past_limit)
      FUZZ_CHECK(lowest_given(cell_colours_at(cell % columns, cell / columns)) == palettes.size());
    return;
  }
  if (made.status != ColourCharacters::Status::made) return;
  FUZZ_CHECK(made.packing.palettes.size() <= max_palettes);
  for (size_t k = 0; k < palettes.size(); ++k) {
    FUZZ_CHECK(made.packing.palettes[k].count == palettes[k].count);
    FUZZ_CHECK(std::equal(palettes[k].colours.begin(), palettes[k].colours.begin() + palettes[k].count,
                          made.packing.palettes[k].colours.begin()));
  }
  const Characters& c = made.characters;
  for (size_t j = 0; j < rows; ++j)
    for (size_t i = 0; i < columns; ++i) {
      const MapEntry entry = c.map[j * columns + i];
      const size_t number = entry.character + ((entry.attributes & map_attribute::bank) ? 256u : 0u);
      const size_t palette = entry.attributes & map_attribute::palette;
      FUZZ_CHECK(palette < made.packing.palettes.size());
      const std::set<uint16_t> colours = cell_colours_at(i, j);
      const size_t lowest = lowest_given(colours);
      FUZZ_CHECK(lowest < palettes.size() ? palette == lowest : palette >= palettes.size());
      FUZZ_CHECK(size_t(number + 1) * 16 <= c.font_length);
      for (size_t y = 0; y < 8; ++y)
        for (size_t x = 0; x < 8; ++x) {
          const uint8_t* row = c.font.get() + 16 * number + 2 * y;
          const unsigned index = ((row[0] >> (7 - x)) & 1) | ((row[1] >> (7 - x)) & 1) << 1;
          FUZZ_CHECK(made.packing.palettes[palette].colours[index] == picture.colour_at(8 * i + x, 8 * j + y));
        }
    }
}

// The palette forms read from any bytes: an inline list and each file kind
// take them or refuse them with a line, never a palette past 4 colours.
void check_palette_forms(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  std::vector<GivenPalette> palettes;
  std::string why;
  const auto fits = [&](bool read) {
    FUZZ_CHECK(read != (why.rfind("--colours", 0) == 0));
    for (const GivenPalette& p : palettes) FUZZ_CHECK(p.count >= 1 && p.count <= 4);
    palettes.clear();
    why.clear();
  };
  fits(parse_colour_list(text, palettes, why));
  for (const char* kind : {".pal", ".gpl", ".hex", ".act"})
    fits(parse_palette_file(kind, "f", {data, size}, palettes, why));
}

// The distinct count is the size of the set of the cells and the
// tileset's characters, whatever room the count starts with.
void check_distinct_count(const Picture& picture, Bytes& in) {
  using Character = std::array<uint8_t, 16>;
  std::set<Character> model;
  const auto cell_at = [&picture](size_t i, size_t j) {
    Character c;
    std::copy_n(picture.bytes.get() + i * 2 * size_t(picture.height) + 16 * j, 16, c.begin());
    return c;
  };
  for (size_t i = 0; i < picture.width / 8u; ++i)
    for (size_t j = 0; j < picture.height / 8u; ++j) model.insert(cell_at(i, j));
  // A tileset of some of the cells and some characters of their own.
  std::vector<uint8_t> tileset;
  for (uint8_t n = in.next() % 8; n > 0; --n) {
    Character c{};
    if (in.next() & 1)
      c = cell_at(in.next() % (picture.width / 8u), in.next() % (picture.height / 8u));
    else
      c[in.next() % 16] = uint8_t(1 + in.next() % 3);
    tileset.insert(tileset.end(), c.begin(), c.end());
    model.insert(c);
  }
  const size_t expected = in.next() % 300;
  FUZZ_CHECK(count_distinct_chars(picture.bytes.get(), picture.width, picture.height, tileset, expected) ==
             model.size());
}

// The block map through the definitions gives the map of the whole blocks.
void check_metatiles(const MapEntry* map, size_t columns, size_t rows, uint32_t wide, uint32_t high, bool colour) {
  const Metatiles blocks = make_metatiles(map, columns, rows, wide, high, colour);
  FUZZ_CHECK(blocks.status == Metatiles::Status::made);
  const size_t cells = size_t(wide) * high, block_bytes = colour ? 2 * cells : cells;
  FUZZ_CHECK(blocks.definitions.size() == blocks.count * block_bytes);
  FUZZ_CHECK(blocks.block_map.size() == size_t(blocks.block_columns) * blocks.block_rows);
  for (size_t by = 0; by < blocks.block_rows; ++by)
    for (size_t bx = 0; bx < blocks.block_columns; ++bx) {
      const uint32_t number = blocks.block_map[by * blocks.block_columns + bx];
      FUZZ_CHECK(number < blocks.count);
      const uint8_t* definition = &blocks.definitions[number * block_bytes];
      for (size_t y = 0; y < high; ++y)
        for (size_t x = 0; x < wide; ++x) {
          const MapEntry entry = map[(by * high + y) * columns + bx * wide + x];
          FUZZ_CHECK(definition[y * wide + x] == entry.character);
          if (colour) FUZZ_CHECK(definition[cells + y * wide + x] == entry.attributes);
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Bytes in{data, size};
  const uint8_t flags = in.next();
  const bool colour = flags & 1, tall = flags & 2, flip = flags & 4, metatiles = flags & 8;
  const uint16_t width = uint16_t(8 * (1 + in.next() % 12)), height = uint16_t(8 * (1 + in.next() % 12));
  SpriteOptions options;
  options.tall = tall;
  options.flip = flip;
  options.frame_width = 8 * (1 + in.next() % 4);
  options.frame_height = (tall ? 16 : 8) * (1 + in.next() % (tall ? 2 : 4));
  options.pivot_x = in.next() % (options.frame_width + 1);
  options.pivot_y = in.next() % (options.frame_height + 1);
  options.max_palettes = 1 + in.next() % 8;
  options.base = uint16_t(in.next() & (tall ? 0xFE : 0xFF));
  options.keep_duplicates = flags & 0x10;
  const uint32_t wide = 1 + in.next() % 3, high = 1 + in.next() % 3;
  // A few colours, so that cells share them; 0 in the picture's bytes is clear.
  std::array<uint16_t, 8> colours{};
  for (uint16_t& c : colours) c = uint16_t((in.next() | in.next() << 8) & 0x7FFF);
  const size_t pixels = size_t(width) * height;

  if (!colour) {
    // With marks of what was drawn: bit 2 of a pixel's byte leaves it clear.
    const bool marks = flags & 0x10;
    Picture picture = create_picture(width, height);
    if (marks) FUZZ_CHECK(add_drawn_marks(picture));
    for (uint32_t y = 0; y < height; ++y)
      for (uint32_t x = 0; x < width; ++x) {
        const uint8_t b = in.next();
        if (marks && (b & 4)) {
          picture.has_clear = true;
          continue;
        }
        const uint8_t v = b & 3;
        uint8_t* row = picture.bytes.get() + size_t(x / 8) * 2 * height + 2 * size_t(y);
        const uint8_t bit = uint8_t(0x80 >> (x % 8));
        if (v & 1) row[0] |= bit;
        if (v & 2) row[1] |= bit;
        if (marks) picture.drawn[y * picture.drawn_row_bytes + x / 8] |= bit;
      }
    if (!metatiles) {
      check_grey_sprites(picture, options);
      check_distinct_count(picture, in);
      return 0;
    }
    const Characters characters = make_characters(picture);
    if (characters.status == Characters::Status::made)
      check_metatiles(characters.map.get(), width / 8, height / 8, wide, high, false);
    return 0;
  }
  ColourPicture picture = create_colour_picture(width, height);
  for (size_t k = 0; k < pixels; ++k) {
    const uint8_t b = in.next();
    picture.pixels[k] = (b & 8) ? uint16_t(0) : ColourPicture::held(colours[b & 7]);
  }
  if (flags & 16) {
    // Given palettes from the input's bytes, of the picture's colours (and
    // others); for objects, colour 0 of each is clear.
    std::vector<GivenPalette> given(in.next() % (options.max_palettes + 1));
    for (GivenPalette& palette : given) {
      palette.count = uint8_t(2 + in.next() % 3);
      for (uint8_t k = 0; k < palette.count; ++k) {
        const uint8_t b = in.next();
        palette.colours[k] = GivenColour{(b & 8) ? uint16_t(b * 97 & 0x7FFF) : colours[b & 7], k == 0 && (b & 16)};
      }
    }
    options.given_palettes = given;
    check_colour_sprites(picture, options);
    check_given_background(picture, given, options.max_palettes);
    check_palette_forms(data + std::min(in.at, size), size - std::min(in.at, size));
    return 0;
  }
  if (!metatiles) {
    check_colour_sprites(picture, options);
    return 0;
  }
  const ColourCharacters made = make_colour_characters(picture, ColourCharacterOptions{8, options.base, flip, {}});
  if (made.status == ColourCharacters::Status::made)
    check_metatiles(made.characters.map.get(), width / 8, height / 8, wide, high, true);
  return 0;
}
