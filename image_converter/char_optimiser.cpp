#include "char_optimiser.hpp"

#include <algorithm>
#include <array>
#include <cstring>
#include <string>
#include <unordered_set>
#include <vector>

namespace {

constexpr size_t most_chars = font_buffer_size / character_size;  // 256
// Open addressing over twice as many slots as characters: a search meets an
// empty slot after about two probes, whatever the picture.
constexpr size_t slot_count = 2 * most_chars;
constexpr uint16_t empty_slot = 0xFFFF;

uint64_t load64(const uint8_t* p) {
  uint64_t v;
  std::memcpy(&v, p, sizeof v);
  return v;
}

// Both halves of the cell mixed by multiplication; the top bits index.
uint64_t character_hash(const uint8_t* cell) {
  const uint64_t h = (load64(cell) * 0x9E3779B97F4A7C15u) ^ (load64(cell + 8) * 0xC2B2AE3D27D4EB4Fu);
  return (h ^ (h >> 29)) * 0x165667B19E3779F9u;
}

bool same_character(const uint8_t* a, const uint8_t* b) {
  return ((load64(a) ^ load64(b)) | (load64(a + 8) ^ load64(b + 8))) == 0;
}

size_t slot_of(const uint8_t* cell) { return size_t(character_hash(cell) >> 55) & (slot_count - 1); }

// Where each stored character is found by its bytes, in constant time.
class CharacterIndex {
 public:
  CharacterIndex() { slots_.fill(empty_slot); }
  /// The number of the stored character equal to `cell`, or `most_chars`
  /// when none is; `slot` is where it belongs either way.
  size_t find(const uint8_t* font, const uint8_t* cell, size_t& slot) const {
    for (slot = slot_of(cell);; slot = (slot + 1) & (slot_count - 1)) {
      const uint16_t number = slots_[slot];
      if (number == empty_slot) return most_chars;
      if (std::memcmp(font + character_size * number, cell, character_size) == 0) return number;
    }
  }
  void add(size_t slot, size_t number) { slots_[slot] = uint16_t(number); }

 private:
  std::array<uint16_t, slot_count> slots_;
};

// The tileset's distinct characters and the picture's that it lacks.
size_t count_with_tileset(const Picture& picture, std::span<const uint8_t> tileset) {
  std::unordered_set<std::string> seen;
  for (size_t k = 0; k + character_size <= tileset.size(); k += character_size)
    seen.emplace(reinterpret_cast<const char*>(tileset.data() + k), character_size);
  const size_t columns = picture.width / 8, rows = picture.height / 8, column_bytes = 2 * size_t(picture.height);
  for (size_t i = 0; i < columns; ++i)
    for (size_t j = 0; j < rows; ++j)
      seen.emplace(reinterpret_cast<const char*>(picture.bytes.get() + i * column_bytes + character_size * j),
                   character_size);
  return seen.size();
}

}  // namespace

size_t map_size_for(uint16_t width, uint16_t height) {
  return size_t(width / 8) * size_t(height / 8);
}

bool optimise_chars(const uint8_t* picture, uint16_t width, uint16_t height,
                    MapEntry* map, uint8_t* font, uint16_t& font_length) {
  const size_t columns = width / 8;
  const size_t rows = height / 8;
  const size_t column_bytes = 2 * size_t(height);
  CharacterIndex index;
  // Characters already in the font (a tileset) are found first, by their
  // first number where the font repeats one.
  for (size_t number = 0; number < font_length / character_size; ++number) {
    size_t slot;
    if (index.find(font, font + character_size * number, slot) == most_chars) index.add(slot, number);
  }
  size_t last_found = 0;  // neighbouring cells often repeat a character
  for (size_t i = 0; i < columns; ++i) {
    for (size_t j = 0; j < rows; ++j) {
      const uint8_t* cell = picture + i * column_bytes + character_size * j;
      const size_t stored = font_length / character_size;
      size_t number;
      // The stored characters are all different, so at most one is equal.
      if (stored > 0 && std::memcmp(font + character_size * last_found, cell, character_size) == 0) {
        number = last_found;
      } else {
        size_t slot;
        number = index.find(font, cell, slot);
        if (number == most_chars) {
          if (font_length >= font_buffer_size) return false;
          number = stored;
          std::memcpy(font + font_length, cell, character_size);
          font_length = uint16_t(font_length + character_size);
          index.add(slot, number);
        }
      }
      last_found = number;
      map[columns * j + i] = MapEntry{uint8_t(number), 0};
    }
  }
  return true;
}

size_t count_distinct_chars(const uint8_t* picture, uint16_t width, uint16_t height) {
  const size_t columns = width / 8;
  const size_t rows = height / 8;
  const size_t column_bytes = 2 * size_t(height);
  // Open addressing over the cells' places in the picture (below
  // 2^30 bytes, so 32 bits hold them), kept at most half full: doubled as
  // the count grows, so that its memory follows the distinct characters,
  // not the cells (a drawing repeats most of its characters).
  constexpr uint32_t empty = UINT32_MAX;
  int bits = 10;
  std::vector<uint32_t> slots(size_t(1) << bits, empty);
  size_t distinct = 0;
  // Puts the cell at `place` in `table` unless an equal cell is there
  // already (looked for when `check`).
  const auto insert = [&](std::vector<uint32_t>& table, int table_bits, uint32_t place, bool check) {
    const uint8_t* bytes = picture + place;
    const size_t mask = table.size() - 1;
    for (size_t slot = size_t(character_hash(bytes) >> (64 - table_bits));; slot = (slot + 1) & mask) {
      if (table[slot] == empty) {
        table[slot] = place;
        return true;
      }
      if (check && same_character(picture + table[slot], bytes)) return false;
    }
  };
  const uint8_t* previous = nullptr;  // neighbouring cells often repeat a character
  for (size_t i = 0; i < columns; ++i) {
    for (size_t j = 0; j < rows; ++j) {
      const uint32_t place = uint32_t(i * column_bytes + character_size * j);
      const bool repeated = previous && same_character(previous, picture + place);
      previous = picture + place;
      if (repeated || !insert(slots, bits, place, true)) continue;
      if (++distinct * 2 <= slots.size()) continue;
      std::vector<uint32_t> larger(slots.size() * 2, empty);
      for (uint32_t stored : slots)
        if (stored != empty) insert(larger, bits + 1, stored, false);
      slots.swap(larger);
      ++bits;
    }
  }
  return distinct;
}

Characters make_characters(const Picture& picture, std::span<const uint8_t> tileset) {
  Characters characters;
  characters.map_size = map_size_for(picture.width, picture.height);
  characters.map.reset(static_cast<MapEntry*>(std::calloc(characters.map_size ? characters.map_size : 1, sizeof(MapEntry))));
  characters.font = allocate_zeroed(font_buffer_size);
  if (!characters.map || !characters.font) {
    characters.status = Characters::Status::no_memory;
    return characters;
  }
  std::copy(tileset.begin(), tileset.end(), characters.font.get());
  characters.font_length = uint16_t(tileset.size());
  characters.tileset_length = uint16_t(tileset.size());
  if (!optimise_chars(picture.bytes.get(), picture.width, picture.height, characters.map.get(), characters.font.get(),
                      characters.font_length)) {
    characters.status = Characters::Status::too_many;
    characters.distinct = tileset.empty() ? count_distinct_chars(picture.bytes.get(), picture.width, picture.height)
                                          : count_with_tileset(picture, tileset);
    return characters;
  }
  characters.status = Characters::Status::made;
  return characters;
}
