// Colour pictures for the palette packer, reduced to their cells' colour
// sets, and a plain first-fit packing to measure it against; shared by the
// packer's tests and its benchmark.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <random>
#include <set>
#include <vector>

#include "palette_packing.hpp"

namespace palette_pictures {

using Colours = std::set<uint16_t>;

inline ColourSet set_of(std::vector<uint16_t> colours) {
  std::sort(colours.begin(), colours.end());
  ColourSet set;
  for (uint16_t c : colours) set.colours[set.count++] = c;
  return set;
}

inline Colours colours_of(const ColourSet& set) {
  return Colours(set.colours.begin(), set.colours.begin() + set.count);
}
inline Colours colours_of(const Palette& p) { return Colours(p.colours.begin(), p.colours.begin() + p.count); }

inline bool inside(const Colours& inner, const Colours& outer) {
  return std::includes(outer.begin(), outer.end(), inner.begin(), inner.end());
}

/// A plain first-fit packing: each cell joins the first palette that stays
/// within 4 colours. The number of palettes it needs.
inline size_t greedy_palettes(const std::vector<ColourSet>& cells) {
  std::vector<Colours> palettes;
  for (const ColourSet& cell : cells) {
    const Colours colours = colours_of(cell);
    bool placed = false;
    for (Colours& p : palettes) {
      Colours u = p;
      u.insert(colours.begin(), colours.end());
      if (u.size() <= 4) {
        p = u;
        placed = true;
        break;
      }
    }
    if (!placed) palettes.push_back(colours);
  }
  return palettes.size();
}

/// `n` distinct 15-bit colours in a random order.
inline std::vector<uint16_t> colour_pool(std::mt19937& rng, size_t n) {
  std::set<uint16_t> pool;
  while (pool.size() < n) pool.insert(uint16_t(rng() & 0x7FFF));
  std::vector<uint16_t> out(pool.begin(), pool.end());
  std::shuffle(out.begin(), out.end(), rng);
  return out;
}

/// `count` distinct colours drawn from `pool`.
inline ColourSet draw(std::mt19937& rng, const std::vector<uint16_t>& pool, size_t count) {
  std::vector<uint16_t> chosen = pool;
  std::shuffle(chosen.begin(), chosen.end(), rng);
  chosen.resize(count);
  return set_of(chosen);
}

/// `cells` cells of 2 or 3 colours from a pool of `pool_size` colours.
inline std::vector<ColourSet> random_picture(std::mt19937& rng, size_t cells, size_t pool_size) {
  const std::vector<uint16_t> pool = colour_pool(rng, pool_size);
  std::vector<ColourSet> out;
  for (size_t i = 0; i < cells; ++i) out.push_back(draw(rng, pool, 2 + rng() % 2));
  return out;
}

/// Every triple of n colours. Of the 56 triples of 8 colours at most 8
/// pairwise clash, while 4-colour palettes need 14 to hold them all: the
/// search proves it only after some 11 million steps.
inline std::vector<ColourSet> all_triples(std::mt19937& rng, size_t n) {
  const std::vector<uint16_t> pool = colour_pool(rng, n);
  std::vector<ColourSet> cells;
  for (size_t a = 0; a < n; ++a)
    for (size_t b = a + 1; b < n; ++b)
      for (size_t c = b + 1; c < n; ++c) cells.push_back(set_of({pool[a], pool[b], pool[c]}));
  std::shuffle(cells.begin(), cells.end(), rng);
  return cells;
}

}  // namespace palette_pictures
