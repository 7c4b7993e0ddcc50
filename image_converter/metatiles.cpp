/*
 * Numbers the blocks of a map by using each block's bytes as a hash key, so equal blocks share a
 * number and block n's definition starts at n times the block's byte size.
 */
#include "metatiles.hpp"

#include <string>
#include <unordered_map>

Metatiles make_metatiles(const MapEntry* map, size_t map_columns, size_t map_rows, uint32_t cells_wide,
                         uint32_t cells_high, bool with_attributes) {
  Metatiles made;
  made.cells_wide = cells_wide;
  made.cells_high = cells_high;
  // Division drops a partial block: 33 columns in blocks 2 wide give 16. Neither cell size may be
  // 0.
  made.block_columns = uint32_t(map_columns / cells_wide);
  made.block_rows = uint32_t(map_rows / cells_high);
  const size_t cells = size_t(cells_wide) * cells_high;
  made.block_map.reserve(size_t(made.block_columns) * made.block_rows);
  std::unordered_map<std::string, uint32_t> numbers;
  std::string block(with_attributes ? 2 * cells : cells, '\0');
  for (size_t by = 0; by < made.block_rows; ++by) {
    for (size_t bx = 0; bx < made.block_columns; ++bx) {
      size_t k = 0;
      for (size_t y = 0; y < cells_high; ++y)
        for (size_t x = 0; x < cells_wide; ++x, ++k) {
          const MapEntry entry = map[(by * cells_high + y) * map_columns + bx * cells_wide + x];
          block[k] = char(entry.character);
          // Attributes follow all the characters: in a 2 x 2 block, cell 1 fills bytes 1 and 5.
          if (with_attributes) block[cells + k] = char(entry.attributes);
        }
      // The size is taken before insertion, so new blocks count up from 0; a known block keeps its
      // number.
      const auto [at, added] = numbers.try_emplace(block, uint32_t(numbers.size()));
      if (added) made.definitions.insert(made.definitions.end(), block.begin(), block.end());
      made.block_map.push_back(at->second);
    }
  }
  made.count = numbers.size();
  made.status = made.count > most_metatiles ? Metatiles::Status::too_many : Metatiles::Status::made;
  return made;
}
