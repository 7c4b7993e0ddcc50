// What a conversion's output is shown on: the numbers of the hardware that
// the palette packer, the character numbering, the previews and the writers
// read, rather than each writing them where it uses them. Each mode names
// one of these descriptions; a new target (1 bit a pixel, two grey object
// palettes, a border of 4 bits a pixel) is one more.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>

/// Where an attribute byte (a Game Boy Color map's, or an object's in OAM)
/// keeps each thing; 0 where the target has no such bit.
struct AttributeBits {
  uint8_t palette = 0;     // the palette's number: a field of adjacent bits (0x07, or 0x10 alone)
  uint8_t bank = 0;        // the character is in VRAM bank 1
  uint8_t mirrored_x = 0;  // shown mirrored left to right
  uint8_t mirrored_y = 0;  // shown mirrored top to bottom

  /// Palette `number` at its place in the byte.
  constexpr uint8_t palette_bits(uint32_t number) const {
    return uint8_t((number << std::countr_zero(unsigned(palette | 0x100))) & palette);
  }
  /// The palette's number that an attribute byte holds.
  constexpr uint32_t palette_number(uint8_t attributes) const {
    return uint32_t(attributes & palette) >> std::countr_zero(unsigned(palette | 0x100));
  }
};

struct HardwareTarget {
  uint8_t bits_per_pixel = 2;
  /// Colours a palette holds, colour 0 counted.
  uint8_t colours_per_palette = 4;
  /// Colour 0 shows what lies behind (objects): a palette then gives a
  /// cell or object one colour fewer.
  bool colour_0_clear = false;
  /// Palettes a picture may use at most.
  uint8_t palettes = 1;
  uint32_t characters_per_bank = 256;
  uint8_t banks = 1;
  AttributeBits attributes;
  /// Bytes of one map entry: 2 (little-endian) numbers up to 65,536
  /// characters.
  uint8_t map_entry_bytes = 1;
  /// The number the hardware gives the first palette a picture uses.
  uint8_t first_palette = 0;

  constexpr size_t character_bytes() const { return size_t(8) * bits_per_pixel; }
  /// Characters that every bank together holds.
  constexpr uint32_t character_room() const { return uint32_t(characters_per_bank) * banks; }
  /// Colours that one cell or object may show besides clear.
  constexpr uint32_t colours_per_cell() const { return colours_per_palette - (colour_0_clear ? 1u : 0u); }
};

namespace hardware {

/// A Game Boy background: 4 shades through one palette (BGP), 256
/// characters, a byte a map entry and no attributes.
inline constexpr HardwareTarget grey_background{};

/// A Game Boy Color background: 8 palettes of 4 colours, 256 characters in
/// each of two VRAM banks, an attribute byte a cell.
inline constexpr HardwareTarget colour_background{
    .palettes = 8, .banks = 2, .attributes = {.palette = 0x07, .bank = 0x08, .mirrored_x = 0x20, .mirrored_y = 0x40}};

/// Game Boy objects: 3 shades and clear through OBP0 or OBP1 (bit 4);
/// mirroring in the attribute byte.
inline constexpr HardwareTarget grey_objects{
    .colour_0_clear = true, .palettes = 2, .attributes = {.palette = 0x10, .mirrored_x = 0x20, .mirrored_y = 0x40}};

/// Game Boy Color objects: 8 palettes of 3 colours and clear, two banks.
inline constexpr HardwareTarget colour_objects{
    .colour_0_clear = true,
    .palettes = 8,
    .banks = 2,
    .attributes = {.palette = 0x07, .bank = 0x08, .mirrored_x = 0x20, .mirrored_y = 0x40}};

/// A Super Game Boy border: 4 bits a pixel, 3 palettes (numbered 4 to 6)
/// of 15 colours and clear, 256 tiles, 2-byte map entries whose high byte
/// holds the palette in bits 2-4 and the mirror bits in bits 6 and 7.
inline constexpr HardwareTarget sgb_border{.bits_per_pixel = 4,
                                           .colours_per_palette = 16,
                                           .colour_0_clear = true,
                                           .palettes = 3,
                                           .attributes = {.palette = 0x1C, .mirrored_x = 0x40, .mirrored_y = 0x80},
                                           .map_entry_bytes = 2,
                                           .first_palette = 4};

}  // namespace hardware
