// Game Boy shades (0 lightest to 3 darkest) from the colours of a picture's
// colour table, by brightness.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

/// A pixel value for each colour index; 4 marks an index with no colour
/// (not drawn).
using ShadeTable = std::array<uint8_t, 256>;

constexpr uint8_t no_shade = 4;

/// Rec. 601 luma scaled by 1,000: 299 R + 587 G + 114 B, 0 to 255,000.
constexpr uint32_t brightness(uint8_t red, uint8_t green, uint8_t blue) {
  return 299u * red + 587u * green + 114u * blue;
}

/// The nearest of the four levels 0, 85, 170 and 255 of brightness, as a
/// shade: 0 for the lightest level, 3 for black. Halfway goes lighter.
constexpr uint8_t nearest_shade(uint32_t luma) {
  return uint8_t(3 - (luma + 42'500) / 85'000);
}

/// Shades for a colour table of `entries` colours, `rgb` holding 3 bytes a
/// colour (`rgb_size` of them present; missing bytes count as 0). Up to 4
/// entries: the distinct brightnesses ranked, the lightest 0 and the
/// darkest 3 (two of them: 0 and 3; three: the middle one 1 or 2, whichever
/// its brightness is nearer, 1 when halfway); equal brightness, equal
/// shade. More entries: each colour's nearest shade. Indices from
/// `entries` on get `no_shade`.
ShadeTable shades_from_colours(const uint8_t* rgb, size_t rgb_size, size_t entries);
