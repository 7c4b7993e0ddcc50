// Metatiles: the picture's map cut into blocks of cells (16 x 16 pixels,
// typically), its distinct blocks listed once in order of first
// appearance (blocks row by row) and a block map of one number a block.
// Made from the characters; writes and tells nothing.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "char_optimiser.hpp"

/// The most blocks that a block map of 2 bytes a block numbers.
constexpr size_t most_metatiles = 65536;

struct Metatiles {
  enum class Status { not_made, made, too_many };
  Status status = Status::not_made;
  uint32_t cells_wide = 0, cells_high = 0;      // cells of one block
  uint32_t block_columns = 0, block_rows = 0;  // whole blocks of the picture
  std::vector<uint32_t> block_map;             // each block's number, row by row
  /// Each distinct block: its cells' character numbers row by row, then
  /// (with attributes) their attributes.
  std::vector<uint8_t> definitions;
  size_t count = 0;  // distinct blocks
  /// Bytes a block takes in the block map: 1, or 2 (little-endian) past 256 blocks.
  unsigned number_size() const { return count > 256 ? 2 : 1; }
};

/// Cuts the map of a picture `map_columns` x `map_rows` cells into blocks
/// of `cells_wide` x `cells_high` cells; the cells past the last whole
/// block each way are left out.
Metatiles make_metatiles(const MapEntry* map, size_t map_columns, size_t map_rows, uint32_t cells_wide,
                         uint32_t cells_high, bool with_attributes);
