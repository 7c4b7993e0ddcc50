#include "border_fit.hpp"

#include <algorithm>
#include <array>
#include <cstdint>
#include <limits>
#include <map>
#include <vector>

#include "border.hpp"
#include "colour_fit.hpp"

namespace {

constexpr size_t cells = border::columns * border::rows;
constexpr uint64_t cannot = std::numeric_limits<uint64_t>::max();
/// Rounds of packing and merging: a merged cell's colours are fewer, and
/// the packing may then give it another palette and so other values.
constexpr int merge_rounds = 4;

using Values = std::array<uint8_t, 64>;

// The 4 ways a tile shows: as it is, left to right, top to bottom, both.
Values oriented(const Values& v, unsigned way) {
  Values out;
  for (size_t y = 0; y < 8; ++y)
    for (size_t x = 0; x < 8; ++x)
      out[y * 8 + x] = v[((way & 2) ? 7 - y : y) * 8 + ((way & 1) ? 7 - x : x)];
  return out;
}

// Where a tile's values are clear (0), a bit a pixel.
uint64_t clear_mask(const Values& v) {
  uint64_t mask = 0;
  for (size_t p = 0; p < 64; ++p)
    if (v[p] == 0) mask |= uint64_t(1) << p;
  return mask;
}

struct Cell {
  const BorderPalette* palette;
  uint64_t clear;  // the source's clear pixels
  std::array<std::array<uint32_t, 16>, 64> error;  // each pixel's fit_error shown as each value
};

// Holds the tiles within 256 under the packing `made` found: the values of
// each cell in its palette, tiles grouped with their mirrors; while more
// than 256 groups, the one whose cells add least error shown as another
// (each cell in the best of the 4 ways, within its palette's colours and
// its clear pixels) is shown as that one. False when no merge is left.
bool merge_tiles(ColourPicture& picture, const std::vector<uint16_t>& source, const Border& made) {
  std::vector<Values> cell_values(cells);
  std::vector<Cell> info(cells);
  const BorderPalette none{};
  const bool packed = made.packing.cell_palette.size() == cells && !made.packing.palettes.empty();
  for (size_t cell = 0; cell < cells; ++cell) {
    const size_t cx = cell % border::columns, cy = cell / border::columns;
    Cell& c = info[cell];
    c.palette = packed ? &made.packing.palettes[made.packing.cell_palette[cell]] : &none;
    c.clear = 0;
    for (size_t p = 0; p < 64; ++p) {
      const size_t at = (cy * 8 + p / 8) * border::width + cx * 8 + p % 8;
      const uint16_t held = picture.pixels[at];
      uint8_t value = 0;
      if (held != 0) {
        const uint16_t colour = ColourPicture::colour(held);
        value = uint8_t(std::find(c.palette->colours.begin(), c.palette->colours.begin() + c.palette->count, colour) -
                        c.palette->colours.begin() + 1);
      } else {
        c.clear |= uint64_t(1) << p;
      }
      cell_values[cell][p] = value;
      for (uint32_t k = 1; k <= c.palette->count; ++k)
        c.error[p][k] = source[at] == 0 ? 0 : fit_error(ColourPicture::colour(source[at]), c.palette->colours[k - 1]);
    }
  }
  // The distinct tiles, each as the least of its 4 ways, in order of first
  // sight row by row.
  std::vector<Values> tiles;
  std::map<Values, uint32_t> number_of;
  std::vector<uint32_t> group_of(cells);
  for (size_t cell = 0; cell < cells; ++cell) {
    Values least = cell_values[cell];
    for (unsigned way = 1; way < 4; ++way) least = std::min(least, oriented(cell_values[cell], way));
    const auto [at, added] = number_of.emplace(least, uint32_t(tiles.size()));
    if (added) tiles.push_back(least);
    group_of[cell] = at->second;
  }
  const size_t n = tiles.size();
  const size_t room = hardware::sgb_border.character_room();
  if (n <= room) return true;

  // Each tile's 4 ways, their clear pixels and highest value.
  std::vector<std::array<Values, 4>> ways(n);
  std::vector<std::array<uint64_t, 4>> clears(n);
  std::vector<uint8_t> highest(n);
  for (size_t t = 0; t < n; ++t) {
    highest[t] = *std::max_element(tiles[t].begin(), tiles[t].end());
    for (unsigned way = 0; way < 4; ++way) {
      ways[t][way] = oriented(tiles[t], way);
      clears[t][way] = clear_mask(ways[t][way]);
    }
  }
  // What each cell costs shown as each tile, in its best way.
  std::vector<uint64_t> cost(cells * n, cannot);
  std::vector<uint8_t> best_way(cells * n, 0);
  for (size_t cell = 0; cell < cells; ++cell) {
    const Cell& c = info[cell];
    for (size_t t = 0; t < n; ++t) {
      if (highest[t] > c.palette->count) continue;
      for (unsigned way = 0; way < 4; ++way) {
        if (clears[t][way] != c.clear) continue;
        uint64_t sum = 0;
        const Values& v = ways[t][way];
        for (size_t p = 0; p < 64; ++p) sum += c.error[p][v[p]];
        if (sum < cost[cell * n + t]) cost[cell * n + t] = sum, best_way[cell * n + t] = uint8_t(way);
      }
    }
  }
  // Each group's cost shown as each tile: the sum over its cells.
  std::vector<uint64_t> group_cost(n * n, 0);
  for (size_t cell = 0; cell < cells; ++cell)
    for (size_t t = 0; t < n; ++t) {
      uint64_t& g = group_cost[group_of[cell] * n + t];
      g = (g == cannot || cost[cell * n + t] == cannot) ? cannot : g + cost[cell * n + t];
    }
  std::vector<bool> alive(n, true);
  // Each group's cheapest other group and what it adds.
  std::vector<uint32_t> nearest(n);
  std::vector<uint64_t> adds(n);
  const auto find_nearest = [&](size_t a) {
    adds[a] = cannot;
    nearest[a] = uint32_t(a);
    const uint64_t own = group_cost[a * n + a];
    for (size_t b = 0; b < n; ++b) {
      if (b == a || !alive[b] || group_cost[a * n + b] == cannot) continue;
      const uint64_t added = group_cost[a * n + b] - own;
      if (added < adds[a]) adds[a] = added, nearest[a] = uint32_t(b);
    }
  };
  for (size_t a = 0; a < n; ++a) find_nearest(a);
  size_t left = n;
  while (left > room) {
    size_t a = n;
    for (size_t t = 0; t < n; ++t)
      if (alive[t] && adds[t] != cannot && (a == n || adds[t] < adds[a])) a = t;
    if (a == n) break;
    const size_t b = nearest[a];
    alive[a] = false;
    --left;
    for (size_t t = 0; t < n; ++t) {
      uint64_t& g = group_cost[b * n + t];
      const uint64_t more = group_cost[a * n + t];
      g = (g == cannot || more == cannot) ? cannot : g + more;
    }
    for (size_t cell = 0; cell < cells; ++cell)
      if (group_of[cell] == a) group_of[cell] = uint32_t(b);
    for (size_t t = 0; t < n; ++t)
      if (alive[t] && (t == b || nearest[t] == a || nearest[t] == b)) find_nearest(t);
  }
  // Each group's tile made again, value by value, as the one that costs its
  // cells least, each cell in the way it takes the tile (clear stays clear,
  // and no value past the smallest of their palettes); each cell then
  // drawn as it.
  std::vector<std::vector<uint32_t>> members(n);
  for (size_t cell = 0; cell < cells; ++cell) members[group_of[cell]].push_back(uint32_t(cell));
  for (size_t t = 0; t < n; ++t) {
    if (members[t].empty()) continue;
    Values made_tile = tiles[t];
    uint32_t most = 15;
    for (uint32_t cell : members[t]) most = std::min<uint32_t>(most, info[cell].palette->count);
    for (size_t q = 0; q < 64; ++q) {
      if (made_tile[q] == 0) continue;
      uint64_t least = cannot;
      for (uint32_t v = 1; v <= most; ++v) {
        uint64_t sum = 0;
        for (uint32_t cell : members[t]) {
          const unsigned way = best_way[cell * n + t];
          const size_t y = q / 8, x = q % 8;
          sum += info[cell].error[((way & 2) ? 7 - y : y) * 8 + ((way & 1) ? 7 - x : x)][v];
        }
        if (sum < least) least = sum, made_tile[q] = uint8_t(v);
      }
    }
    for (uint32_t cell : members[t]) {
      const Values v = oriented(made_tile, best_way[cell * n + t]);
      const size_t cx = cell % border::columns, cy = cell / border::columns;
      for (size_t p = 0; p < 64; ++p) {
        const size_t at = (cy * 8 + p / 8) * border::width + cx * 8 + p % 8;
        picture.pixels[at] = v[p] == 0 ? 0 : ColourPicture::held(info[cell].palette->colours[v[p] - 1]);
      }
    }
  }
  return left <= room;
}

}  // namespace

bool border_fits_as_it_stands(const ColourPicture& picture) {
  return make_border(picture).status == Border::Status::made;
}

FitOutcome fit_border(ColourPicture& picture, FitDither dither) {
  const std::vector<uint16_t> source(&picture.pixels[0], &picture.pixels[0] + size_t(picture.width) * picture.height);
  FitSettings settings;
  settings.hardware = &hardware::sgb_border;
  settings.dither = dither;
  settings.max_palettes = hardware::sgb_border.palettes;
  settings.flip = true;
  fit_colour(picture, settings);
  bool within = false;
  for (int round = 0; round < merge_rounds; ++round) {
    const Border made = make_border(picture);
    if (made.status != Border::Status::too_many_tiles) {
      within = made.status == Border::Status::made;
      break;
    }
    if (!merge_tiles(picture, source, made)) break;
  }
  // The PSNR over every pixel, clear ones (which stay clear) costing nothing.
  FitOutcome outcome = fit_outcome(source, picture, true);
  outcome.over_budget = !within;
  return outcome;
}
