// Reduces the picture (as Game Boy characters) to its distinct characters: a
// font of at most 256 characters and a map of one entry a cell. Writes no
// file: the outputs are written from what it makes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <span>

#include "hardware.hpp"
#include "heap_bytes.hpp"
#include "picture.hpp"

constexpr size_t font_buffer_size = 4096;
constexpr size_t character_size = 16;

/// What fills one cell: its character's number (in its bank) and its
/// attributes, as a Game Boy Color's attribute map holds them (the bits
/// below). Grey pictures leave every attribute 0.
struct MapEntry {
  uint8_t character = 0;
  uint8_t attributes = 0;
};

namespace map_attribute {
constexpr uint8_t palette = hardware::colour_background.attributes.palette;
constexpr uint8_t bank = hardware::colour_background.attributes.bank;
constexpr uint8_t mirrored_x = hardware::colour_background.attributes.mirrored_x;
constexpr uint8_t mirrored_y = hardware::colour_background.attributes.mirrored_y;
}  // namespace map_attribute

struct FreeMapEntries {
  void operator()(MapEntry* p) const { std::free(p); }
};
/// A map that may fail to be allocated (null then).
using MapEntries = std::unique_ptr<MapEntry[], FreeMapEntries>;

/// Cells of a W x H picture: (W / 8) x (H / 8), counted wide.
size_t map_size_for(uint16_t width, uint16_t height);

/// Visits the cells column by column, storing each new character in `font`
/// (4,096 bytes) after the `font_length` bytes already there (whose
/// characters are found by their numbers) and each cell's character number
/// in `map` (row by row). False at the first cell that would need a 257th
/// character.
bool optimise_chars(const uint8_t* picture, uint16_t width, uint16_t height,
                    MapEntry* map, uint8_t* font, uint16_t& font_length);

/// The number of distinct characters among the cells and the characters of
/// `tileset` (16 bytes each), however many: for telling how far a picture
/// is past what a font holds. `expected` is how many there may be, for the
/// room its index starts with.
size_t count_distinct_chars(const uint8_t* picture, uint16_t width, uint16_t height,
                            std::span<const uint8_t> tileset = {}, size_t expected = 0);

/// The picture's characters, as the outputs are written from them.
struct Characters {
  enum class Status { not_made, made, too_many, no_memory };
  Status status = Status::not_made;
  MapEntries map;      // (W / 8) x (H / 8) entries, row by row; none with too many
  size_t map_size = 0;
  HeapBytes font;      // `font_length` bytes in use
  uint32_t font_length = 0;
  size_t distinct = 0;          // with too many: how many the picture has
  uint32_t tileset_length = 0;  // bytes of the font that came from a tileset
  /// With 2 bytes a map entry: each cell's high byte of its number, beside
  /// the low byte in `map`; null with one byte a cell.
  HeapBytes map_high;
};

/// How the cells are numbered: the order they are visited in (column by
/// column, or row by row), whether each keeps a character of its own, the
/// first number, and whether a number takes 2 bytes in the map.
struct CellNumbering {
  bool rows_first = false;
  bool keep_duplicates = false;
  uint32_t base = 0;
  bool two_byte_numbers = false;
};

/// The most characters a grey font holds: one map byte numbers them.
constexpr size_t grey_font_room = font_buffer_size / character_size;

/// Makes the font and map of the finished picture, after the characters of
/// `tileset` (a font, 16 bytes a character, at most `room` of them); at most
/// `room` characters in all, numbered as `numbering` says. Tells nothing.
Characters make_characters(const Picture& picture, std::span<const uint8_t> tileset = {},
                           size_t room = grey_font_room, const CellNumbering& numbering = {});
