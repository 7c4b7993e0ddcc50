/*
 * Copies each whole block of the map, row by row, into a byte key and looks it up among the
 * definitions stored so far. A new key is appended and takes the next number, so a number also
 * gives the place of its definition. Past the limit the blocks are still numbered in full, and
 * only the status tells.
 */
#include "metatiles.hpp"

#include <algorithm>

#include "character_numbers.hpp"

Metatiles make_metatiles(const MapEntry* map, size_t map_columns, size_t map_rows, uint32_t cells_wide,
                         uint32_t cells_high, bool with_attributes) {
  Metatiles made;
  made.cells_wide = cells_wide;
  made.cells_high = cells_high;
  // Both cell counts must be nonzero. 33 columns in blocks of 2 give 16, and the last column is
  // not read.
  made.block_columns = uint32_t(map_columns / cells_wide);
  made.block_rows = uint32_t(map_rows / cells_high);
  const size_t cells = size_t(cells_wide) * cells_high;
  const size_t blocks = size_t(made.block_columns) * made.block_rows;
  made.block_map.reserve(blocks);
  // A block is found by its definition's bytes, a number by its definition.
  const size_t width = with_attributes ? 2 * cells : cells;
  // Asks for data() at each call, since an insert may move the definitions.
  const auto key_at = [&made, width](uint32_t number) { return made.definitions.data() + width * number; };
  KeyIndex<> index(std::min(blocks, most_metatiles), width);
  std::vector<uint8_t> block(width);
  for (size_t by = 0; by < made.block_rows; ++by) {
    for (size_t bx = 0; bx < made.block_columns; ++bx) {
      size_t k = 0;
      for (size_t y = 0; y < cells_high; ++y)
        for (size_t x = 0; x < cells_wide; ++x, ++k) {
          const MapEntry entry = map[(by * cells_high + y) * map_columns + bx * cells_wide + x];
          block[k] = entry.character;
          if (with_attributes) block[cells + k] = entry.attributes;
        }
      size_t slot;
      uint32_t number = index.find(block.data(), index.hash(block.data()), key_at, slot);
      if (number == index.absent) {
        number = uint32_t(index.size());
        // The bytes go in before the index gets the number, because key_at finds them here.
        made.definitions.insert(made.definitions.end(), block.begin(), block.end());
        index.add(slot, number, key_at);
      }
      made.block_map.push_back(number);
    }
  }
  made.count = index.size();
  made.status = made.count > most_metatiles ? Metatiles::Status::too_many : Metatiles::Status::made;
  return made;
}
