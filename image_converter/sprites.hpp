// Sprites: the picture cut into frames, each frame's 8 x 8 (or 8 x 16)
// cells with anything drawn made objects (OAM entries relative to the
// frame's pivot), their characters deduplicated (8 x 16 objects as pairs)
// and mirrored where --flip finds a match; in colour mode with OBJ palettes
// packed as background palettes are, colour 0 of each clear. Writes and
// tells nothing.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "character_numbers.hpp"
#include "colour_conversion.hpp"
#include "given_colours.hpp"
#include "palette_packing.hpp"
#include "picture.hpp"

/// The most objects a frame's count byte holds.
constexpr size_t most_frame_objects = 255;

struct SpriteOptions {
  uint32_t frame_width = 8, frame_height = 8;  // multiples of 8 (of 16 for tall objects)
  bool tall = false;                           // 8 x 16 objects
  uint32_t pivot_x = 0, pivot_y = 0;           // within the frame
  bool flip = false;
  uint16_t base = 0;             // the first character's number
  uint32_t max_palettes = 8;     // colour mode
  std::span<const uint8_t> tileset;  // characters that come first
  /// The objects' hardware: banks, attribute bits, colours a palette
  /// holds; null: the mode's own (grey or colour objects).
  const HardwareTarget* hardware = nullptr;
  /// Colour mode: object palettes given (--colours), numbered first; colour
  /// 0 of each is clear, its others in their order.
  std::span<const GivenPalette> given_palettes;
  /// Each object its own character, repeats and all, in the objects' order.
  bool keep_duplicates = false;
};

/// One object: its place from the pivot, character (the top one, even, of
/// a pair) and attributes as OAM holds them.
struct SpriteObject {
  int32_t dy = 0, dx = 0;
  uint8_t character = 0;
  uint8_t attributes = 0;
};

struct SpriteFrame {
  uint32_t left = 0, top = 0;  // in the picture
  std::vector<SpriteObject> objects;
  uint32_t most_on_a_line = 0;  // objects that share the busiest line of pixels
};

/// An object's cell as the refusals name it: its pixels in the picture.
struct ObjectPlace {
  uint32_t left = 0, top = 0, width = 8, height = 8;
  uint32_t colours = 0;  // too many colours: how many it has
};

struct Sprites {
  enum class Status { made, too_many_colours, too_many_palettes, too_many_characters, too_far, too_many_objects };
  Status status = Status::made;
  std::vector<SpriteFrame> frames;
  std::vector<uint8_t> font;  // 16 bytes a character, in number order, the tileset's first
  size_t characters = 0;      // in the font
  size_t room = 0;            // characters that fit
  size_t objects = 0;
  uint32_t frames_across = 0, frames_down = 0;
  PalettePacking packing;  // OBJ palettes, colour 0 of each clear (grey: of shades, when white is drawn)
  std::array<uint8_t, 2> registers{0xE4, 0xE4};  // grey: OBP0 and OBP1, the shade of each index
  std::vector<ObjectPlace> crowded;  // too many colours: the first objects named
  size_t crowded_count = 0;
  std::vector<ObjectPlace> past_limit;  // too many palettes: the objects past the limit
  size_t needed_characters = 0;   // too many characters
  uint32_t frame = 0;             // too far or too many objects: the frame
  int32_t far_dx = 0, far_dy = 0;  // too far: the object's place
};

/// The most objects that share one line of pixels, from their places
/// (dy, -128 to 127): 8 lines an object, or 16 when `tall`.
uint32_t most_on_a_line(std::span<const SpriteObject> objects, bool tall);

/// The sprites of a grey picture: what the picture left clear is clear
/// (where nothing in it is clear, value 0 is), and each object may show 3
/// shades besides, through OBP0 or OBP1. A sheet that draws no white
/// keeps the shades as the indices, OBP0 0xE4.
Sprites make_grey_sprites(const Picture& picture, const SpriteOptions& options);

/// The sprites of a colour picture: clear pixels are clear, and each
/// object may use 3 colours besides.
Sprites make_colour_sprites(const ColourPicture& picture, const SpriteOptions& options);
