// Shades for fitted grey objects: each object shows 3 of the 4 shades and
// clear, through one of the object palettes (OBP0, OBP1). The fit chooses
// the palettes' shade sets so that, each object taking the better of
// them, the picture's error is least.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "colour_conversion.hpp"

/// The sets of 3 shades a palette may hold, a bit a shade: the three
/// darker first (the shades as they were before white could be drawn).
inline constexpr uint8_t object_shade_choices[4] = {0b1110, 0b0111, 0b1011, 0b1101};

/// For each object of `source` (8 pixels wide, `object_height` tall, row
/// by row over the picture), the shades it may take, a bit a shade: one of
/// at most `palettes` sets of `object_shade_choices`, those that cost least
/// over the objects when each takes the one that costs it least (ties: the
/// earlier). A drawn pixel costs `cost(colour, shade)` shown as the nearest
/// of a set's shades; clear pixels cost nothing. Work: 4 costs a pixel.
std::vector<uint8_t> object_shade_sets(const ColourPicture& source, uint32_t palettes, uint32_t object_height,
                                       const std::function<double(uint16_t colour, unsigned shade)>& cost);
