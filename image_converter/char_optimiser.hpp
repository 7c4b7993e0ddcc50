// Reduces the picture (as Game Boy characters) to its distinct characters: a
// font of at most 256 characters and a map of one character number a cell.
#pragma once

#include <cstddef>
#include <cstdint>

constexpr size_t font_buffer_size = 4096;
constexpr size_t character_size = 16;

/// Cells of a W x H picture: (W / 8) x (H / 8), counted wide.
size_t map_size_for(uint16_t width, uint16_t height);

/// Visits the cells column by column, storing each new character in `font`
/// (4,096 bytes) and each cell's character number in `map` (row by row).
/// False at the first cell that would need a 257th character.
bool optimise_chars(const uint8_t* picture, uint16_t width, uint16_t height,
                    uint8_t* map, uint8_t* font, uint16_t& font_length);

/// The number of distinct characters among the cells, however many: for
/// telling how far a picture is past what a font holds.
size_t count_distinct_chars(const uint8_t* picture, uint16_t width, uint16_t height);
