#include "char_optimiser.hpp"

#include <cstring>

size_t map_size_for(uint16_t screen_width, uint16_t screen_height) {
  return size_t(screen_width / 8) * size_t(screen_height / 8);
}

bool optimise_chars(const uint8_t* screen, uint16_t screen_width, uint16_t screen_height,
                    uint8_t* map, uint8_t* font, uint16_t& font_length) {
  const size_t columns = screen_width / 8;
  const size_t rows = screen_height / 8;
  const size_t column_bytes = 2 * size_t(screen_height);
  size_t last_found = 0;  // neighbouring cells often repeat a character
  for (size_t i = 0; i < columns; ++i) {
    for (size_t j = 0; j < rows; ++j) {
      const uint8_t* cell = screen + i * column_bytes + character_size * j;
      const size_t stored = font_length / character_size;
      size_t number = stored;
      // The stored characters are all different, so at most one is equal.
      if (stored > 0 && std::memcmp(font + character_size * last_found, cell, character_size) == 0) {
        number = last_found;
      } else {
        for (size_t k = 0; k < stored; ++k) {
          if (std::memcmp(font + character_size * k, cell, character_size) == 0) {
            number = k;
            break;
          }
        }
      }
      if (number == stored) {
        if (font_length >= font_buffer_size) return false;
        std::memcpy(font + font_length, cell, character_size);
        font_length = uint16_t(font_length + character_size);
      }
      last_found = number;
      map[columns * j + i] = uint8_t(number);
    }
  }
  return true;
}
