/*
 * Converts between the converter's two-plane characters and the single plane of 1-bit hardware,
 * and reports picture cells that need the second plane. At 2 bits a pixel, both conversions copy
 * their input and the check returns false at once. Dropping the high plane is lossy: converting
 * back restores only values 0 and 1.
 */
#include "character_depth.hpp"

#include "run_messages.hpp"

std::vector<uint8_t> characters_for(const HardwareTarget& hardware, std::span<const uint8_t> characters) {
  if (hardware.bits_per_pixel == 2) return {characters.begin(), characters.end()};
  std::vector<uint8_t> planes;
  planes.reserve(characters.size() / 2);
  for (size_t k = 0; k < characters.size(); k += 2) planes.push_back(characters[k]);
  return planes;
}

std::vector<uint8_t> characters_from(const HardwareTarget& hardware, std::span<const uint8_t> font) {
  if (hardware.bits_per_pixel == 2) return {font.begin(), font.end()};
  std::vector<uint8_t> characters;
  characters.reserve(font.size() * 2);
  for (uint8_t row : font) characters.insert(characters.end(), {row, 0});
  return characters;
}

namespace {

struct DeepCell {
  CellPlace place;
  unsigned value = 0;  // the highest it uses
};

}  // namespace

bool tell_values_past_depth(const Picture& picture, const HardwareTarget& hardware, std::FILE* messages) {
  if (hardware.bits_per_pixel >= 2) return false;
  const size_t columns = picture.width / 8, rows = picture.height / 8;
  const size_t column_bytes = 2 * size_t(picture.height);
  std::vector<DeepCell> named;
  size_t count = 0;
  for (size_t j = 0; j < rows; ++j)
    for (size_t i = 0; i < columns; ++i) {
      // The picture is stored in columns 8 pixels wide, two bytes a row, so a cell's 16 bytes are
      // contiguous; at height 144 a column takes 288.
      const uint8_t* cell = picture.bytes.get() + i * column_bytes + character_size * j;
      uint8_t high = 0, both = 0;
      for (size_t y = 0; y < 8; ++y) {
        high |= cell[2 * y + 1];
        // A pixel set in both planes is 3: low 0x0F and high 0x18 share 0x08.
        both |= uint8_t(cell[2 * y] & cell[2 * y + 1]);
      }
      if (high == 0) continue;
      // Counting continues after the list is full, so the total stays exact.
      if (named.size() < cells_named) named.push_back(DeepCell{{uint32_t(i), uint32_t(j)}, both ? 3u : 2u});
      ++count;
    }
  tell_list(named, count, "cells", messages, [&](const DeepCell& cell) {
    tell_cell(cell.place, messages);
    std::fprintf(messages, " uses value %u, a character of 1 bit a pixel shows 0 and 1 !\n", cell.value);
  });
  return count > 0;
}
