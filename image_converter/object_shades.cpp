/*
 * Adds up what each object would cost under each of the four shade sets, then tries the groups of
 * sets that the palettes can hold and keeps the one cheapest over the whole picture. Each object
 * finally gets its own cheapest set from that one group. The pixels are read once; trying a group
 * needs only the objects' sums.
 */
#include "object_shades.hpp"

#include <algorithm>
#include <array>
#include <bit>
#include <limits>

std::vector<uint8_t> object_shade_sets(const ColourPicture& source, uint32_t palettes, uint32_t object_height,
                                       const std::function<double(uint16_t colour, unsigned shade)>& cost) {
  const uint32_t width = source.width, height = source.height;
  const uint32_t columns = (width + 7) / 8, rows = (height + object_height - 1) / object_height;
  // Each object's cost under each set of shades.
  std::vector<std::array<double, 4>> object_cost(size_t(columns) * rows, std::array<double, 4>{});
  for (uint32_t y = 0; y < height; ++y)
    for (uint32_t x = 0; x < width; ++x) {
      const uint16_t held = source.pixels[size_t(y) * width + x];
      if (held == 0) continue;
      const uint16_t colour = source.colour_at(x, y);
      std::array<double, 4> by_shade;
      for (unsigned shade = 0; shade < 4; ++shade) by_shade[shade] = cost(colour, shade);
      // A width of 20 gives 3 columns, so with objects 16 tall the pixel (9, 17) belongs to object
      // 1 * 3 + 1 = 4.
      std::array<double, 4>& costs = object_cost[size_t(y / object_height) * columns + x / 8];
      for (size_t s = 0; s < 4; ++s) {
        double least = std::numeric_limits<double>::max();
        for (unsigned shade = 0; shade < 4; ++shade)
          if (object_shade_choices[s] >> shade & 1) least = std::min(least, by_shade[shade]);
        costs[s] += least;
      }
    }
  // Every group of at most `palettes` sets (a bit a set), the first of the
  // least costly kept.
  const auto better_of = [&](const std::array<double, 4>& costs, unsigned group) {
    // 4 stands for none chosen yet; the groups passed in are never 0, so a real set comes back.
    size_t best = 4;
    for (size_t s = 0; s < 4; ++s)
      if ((group >> s & 1) && (best == 4 || costs[s] < costs[best])) best = s;
    return best;
  };
  unsigned best_group = 1;
  double least = std::numeric_limits<double>::max();
  for (unsigned group = 1; group < 16; ++group) {
    // Two palettes allow 10 of the 15 groups, 4 single sets and 6 pairs; 0 palettes count as 1.
    if (uint32_t(std::popcount(group)) > std::max<uint32_t>(palettes, 1)) continue;
    double total = 0;
    for (const std::array<double, 4>& costs : object_cost) total += costs[better_of(costs, group)];
    if (total < least) least = total, best_group = group;
  }
  std::vector<uint8_t> sets;
  sets.reserve(object_cost.size());
  for (const std::array<double, 4>& costs : object_cost) sets.push_back(object_shade_choices[better_of(costs, best_group)]);
  return sets;
}
