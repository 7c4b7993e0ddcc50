// Characters of 1 bit a pixel: the one plane a font or screen file keeps of
// the two that the converter's characters hold, a font of one plane read
// back as two, and the cells whose values one plane cannot show.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <span>
#include <vector>

#include "colour_characters.hpp"
#include "hardware.hpp"
#include "picture.hpp"

/// `characters` (16 bytes each: a row's low plane, then its high plane) as
/// the hardware's characters: with 1 bit a pixel, each row's low plane.
std::vector<uint8_t> characters_for(const HardwareTarget& hardware, std::span<const uint8_t> characters);

/// A font of the hardware's characters as the converter's, 16 bytes each:
/// one plane a row gets a high plane of 0.
std::vector<uint8_t> characters_from(const HardwareTarget& hardware, std::span<const uint8_t> font);

/// Tells each whole cell of `picture` (row by row, the first `cells_named`
/// of them, then how many more) that uses a value above what the
/// hardware's bits a pixel show; true when there was one.
bool tell_values_past_depth(const Picture& picture, const HardwareTarget& hardware, std::FILE* messages);
