#include "shades.hpp"

#include <algorithm>
#include <functional>

ShadeTable shades_from_colours(const uint8_t* rgb, size_t rgb_size, size_t entries) {
  ShadeTable shades;
  shades.fill(no_shade);
  entries = std::min<size_t>(entries, shades.size());
  std::array<uint32_t, 256> luma{};
  for (size_t i = 0; i < entries; ++i) {
    uint8_t c[3] = {0, 0, 0};
    for (size_t k = 0; k < 3; ++k)
      if (3 * i + k < rgb_size) c[k] = rgb[3 * i + k];
    luma[i] = brightness(c[0], c[1], c[2]);
  }
  if (entries > 4) {
    for (size_t i = 0; i < entries; ++i) shades[i] = nearest_shade(luma[i]);
    return shades;
  }
  // The distinct brightnesses, lightest first.
  std::array<uint32_t, 4> levels{};
  std::copy_n(luma.begin(), entries, levels.begin());
  std::sort(levels.begin(), levels.begin() + entries, std::greater<>());
  const size_t distinct = size_t(std::unique(levels.begin(), levels.begin() + entries) - levels.begin());
  std::array<uint8_t, 4> shade_of_level{0, 1, 2, 3};
  if (distinct == 2) {
    shade_of_level[1] = 3;
  } else if (distinct == 3) {
    const uint32_t to_lightest = levels[0] - levels[1];
    const uint32_t to_darkest = levels[1] - levels[2];
    shade_of_level[1] = to_lightest <= to_darkest ? 1 : 2;
    shade_of_level[2] = 3;
  }
  for (size_t i = 0; i < entries; ++i) {
    const size_t level = size_t(std::find(levels.begin(), levels.begin() + distinct, luma[i]) - levels.begin());
    shades[i] = shade_of_level[level];
  }
  return shades;
}
