#include "char_optimiser.hpp"

#include <algorithm>

#include "character_numbers.hpp"

namespace {

bool same_character(const uint8_t* a, const uint8_t* b) {
  using key_hashing::load64;
  return ((load64(a) ^ load64(b)) | (load64(a + 8) ^ load64(b + 8))) == 0;
}

// Numbers the cells column by column (each new character appended to the
// font) until one would be past `most`; the cells numbered.
size_t number_cells(const uint8_t* picture, uint16_t width, uint16_t height, MapEntry* map,
                    CharacterNumbers& numbers, size_t most) {
  // The first numbering, kept as it was: the one every picture without the
  // options of characters in place takes.
  const size_t columns = width / 8;
  const size_t rows = height / 8;
  const size_t column_bytes = 2 * size_t(height);
  uint32_t last_found = CharacterNumbers::absent;  // neighbouring cells often repeat a character
  for (size_t i = 0; i < columns; ++i) {
    for (size_t j = 0; j < rows; ++j) {
      const uint8_t* cell = picture + i * column_bytes + character_size * j;
      // The stored characters are all different, so at most one is equal.
      if (last_found == CharacterNumbers::absent ||
          !same_character(numbers.font().data() + character_size * last_found, cell)) {
        last_found = numbers.number_within(cell, most);
        if (last_found == CharacterNumbers::absent) return i * rows + j;
      }
      map[columns * j + i] = MapEntry{uint8_t(last_found), 0};
    }
  }
  return columns * rows;
}

// The same in the order, from the base and in the map bytes that
// `numbering` asks for; a kept cell is a character of its own.
size_t number_cells_as(const uint8_t* picture, uint16_t width, uint16_t height, MapEntry* map, uint8_t* high,
                       CharacterNumbers& numbers, size_t most, const CellNumbering& numbering) {
  const size_t columns = width / 8;
  const size_t rows = height / 8;
  const size_t column_bytes = 2 * size_t(height);
  const size_t outer = numbering.rows_first ? rows : columns, inner = numbering.rows_first ? columns : rows;
  for (size_t a = 0; a < outer; ++a) {
    for (size_t b = 0; b < inner; ++b) {
      const size_t i = numbering.rows_first ? b : a, j = numbering.rows_first ? a : b;
      const uint8_t* cell = picture + i * column_bytes + character_size * j;
      uint32_t number;
      if (numbering.keep_duplicates)
        number = numbers.characters() < most ? numbers.append_own(cell) : CharacterNumbers::absent;
      else
        number = numbers.number_within(cell, most);
      if (number == CharacterNumbers::absent) return a * inner + b;
      const uint32_t placed = numbering.base + number;
      map[columns * j + i] = MapEntry{uint8_t(placed & 0xFF), 0};
      if (high) high[columns * j + i] = uint8_t(placed >> 8);
    }
  }
  return columns * rows;
}

// The distinct characters among the cells, into `index`. Handles are the
// cells' places in the picture (below 2^30 bytes).
size_t count_cells(const uint8_t* picture, uint16_t width, uint16_t height, KeyIndex<character_size>& index) {
  const size_t columns = width / 8;
  const size_t rows = height / 8;
  const size_t column_bytes = 2 * size_t(height);
  // Columns of whole cells follow one another without a gap: the cells
  // are one run, in scan order.
  if (column_bytes == character_size * rows) {
    index.add_run(picture, picture, picture + column_bytes * columns);
  } else {
    for (size_t i = 0; i < columns; ++i)
      index.add_run(picture, picture + i * column_bytes, picture + i * column_bytes + character_size * rows);
  }
  return index.size();
}

}  // namespace

size_t map_size_for(uint16_t width, uint16_t height) {
  return size_t(width / 8) * size_t(height / 8);
}

bool optimise_chars(const uint8_t* picture, uint16_t width, uint16_t height,
                    MapEntry* map, uint8_t* font, uint16_t& font_length) {
  // Characters already in the font (a tileset) are found first, by their
  // first number where the font repeats one.
  CharacterNumbers numbers(false, false, std::span<const uint8_t>(font, font_length), grey_font_room);
  const bool made = number_cells(picture, width, height, map, numbers, grey_font_room) == map_size_for(width, height);
  std::copy(numbers.font().begin(), numbers.font().end(), font);
  font_length = uint16_t(numbers.font().size());
  return made;
}

size_t count_distinct_chars(const uint8_t* picture, uint16_t width, uint16_t height,
                            std::span<const uint8_t> tileset, size_t expected) {
  // Four slots a character: a search for a new one meets a full slot a
  // third as often as in a table filled to half.
  KeyIndex<character_size> index(2 * expected);
  const size_t cells = count_cells(picture, width, height, index);
  // The tileset's distinct characters, and those of them that no cell has.
  KeyIndex<character_size> own(tileset.size() / character_size);
  const auto font_at = [&tileset](uint32_t offset) { return tileset.data() + offset; };
  const auto cell_at = [picture](uint32_t place) { return picture + place; };
  size_t only_in_tileset = 0;
  for (uint32_t k = 0; k + character_size <= tileset.size(); k += character_size)
    if (own.find_or_add(tileset.data() + k, k, font_at) == own.absent &&
        index.find(tileset.data() + k, cell_at) == index.absent)
      ++only_in_tileset;
  return cells + only_in_tileset;
}

Characters make_characters(const Picture& picture, std::span<const uint8_t> tileset, size_t room,
                           const CellNumbering& numbering) {
  Characters characters;
  characters.map_size = map_size_for(picture.width, picture.height);
  characters.map.reset(
      static_cast<MapEntry*>(std::calloc(characters.map_size ? characters.map_size : 1, sizeof(MapEntry))));
  characters.font = allocate_zeroed(room * character_size);
  if (numbering.two_byte_numbers) characters.map_high = allocate_zeroed(characters.map_size);
  if (!characters.map || !characters.font || (numbering.two_byte_numbers && !characters.map_high)) {
    characters.status = Characters::Status::no_memory;
    return characters;
  }
  CharacterNumbers numbers(false, false, tileset, room);
  characters.tileset_length = uint32_t(tileset.size());
  const bool as_ever = !numbering.rows_first && !numbering.keep_duplicates && numbering.base == 0 &&
                       !numbering.two_byte_numbers;
  const size_t numbered =
      as_ever ? number_cells(picture.bytes.get(), picture.width, picture.height, characters.map.get(), numbers, room)
              : number_cells_as(picture.bytes.get(), picture.width, picture.height, characters.map.get(),
                                characters.map_high.get(), numbers, room, numbering);
  std::copy(numbers.font().begin(), numbers.font().end(), characters.font.get());
  characters.font_length = uint32_t(numbers.font().size());
  if (numbered < characters.map_size) {
    characters.status = Characters::Status::too_many;
    // No output takes the map of characters that do not fit: its memory
    // goes back before the count takes its own.
    characters.map.reset();
    characters.map_high.reset();
    if (numbering.keep_duplicates) {
      // Every cell needs a character of its own.
      characters.distinct = tileset.size() / character_size + characters.map_size;
      return characters;
    }
    // The count's index is sized for as many characters as the cells so
    // far promise: all the cells times the share of new ones among those
    // numbered, squared. Noise, where every cell is new, keeps all of them
    // and needs no doubling; a picture that repeats its characters from the
    // start repeats them more further on (a drawing's first 728 cells hold
    // 257 characters, all 65,536 of them 5,591), and a table sized by the
    // share alone would be four times too large, its memory all touched.
    const uint64_t seen = room + 1 - tileset.size() / character_size;
    const uint64_t cells = numbered + 1;
    const size_t expected =
        size_t(std::min<uint64_t>(characters.map_size, characters.map_size * seen * seen / (cells * cells)));
    characters.distinct = count_distinct_chars(picture.bytes.get(), picture.width, picture.height, tileset, expected);
    return characters;
  }
  characters.status = Characters::Status::made;
  return characters;
}
