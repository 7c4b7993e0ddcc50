#include "character_budget.hpp"

#include <algorithm>
#include <limits>
#include <unordered_map>

namespace {

// 64 indices of 2 bits in 128 bits: the key that equal characters share.
struct Key {
  uint64_t low = 0, high = 0;
  bool operator==(const Key&) const = default;
  bool operator<(const Key& other) const { return high != other.high ? high < other.high : low < other.low; }
};

struct KeyHash {
  size_t operator()(const Key& k) const {
    uint64_t h = k.low * 0x9E3779B97F4A7C15ull ^ (k.high + 0x632BE59BD9B4E019ull + (k.low >> 7));
    h ^= h >> 29;
    return size_t(h * 0xBF58476D1CE4E5B9ull);
  }
};

Key key_of(const CellIndices& c) {
  Key k;
  for (size_t p = 0; p < 32; ++p) k.low |= uint64_t(c[p] & 3) << (2 * p);
  for (size_t p = 0; p < 32; ++p) k.high |= uint64_t(c[32 + p] & 3) << (2 * p);
  return k;
}

// Orientation 0 as it stands, 1 mirrored left to right, 2 top to bottom,
// 3 both; each is its own inverse.
CellIndices oriented(const CellIndices& c, unsigned orientation) {
  CellIndices out;
  for (size_t y = 0; y < 8; ++y)
    for (size_t x = 0; x < 8; ++x) {
      const size_t sx = orientation & 1 ? 7 - x : x, sy = orientation & 2 ? 7 - y : y;
      out[y * 8 + x] = c[sy * 8 + sx];
    }
  return out;
}

// The character standing for a cell's and the orientation that turns the
// character into the cell: with flip the least key of the four.
std::pair<CellIndices, unsigned> canonical(const CellIndices& c, bool flip) {
  if (!flip) return {c, 0};
  CellIndices best = c;
  Key best_key = key_of(c);
  unsigned best_orientation = 0;
  for (unsigned o = 1; o < 4; ++o) {
    const CellIndices m = oriented(c, o);
    const Key k = key_of(m);
    if (k < best_key) {
      best = m;
      best_key = k;
      best_orientation = o;
    }
  }
  return {best, best_orientation};
}

// A character blurred by a 5 x 5 binomial (about a Gaussian of sigma 1,
// x 256) over the cell and 2 pixels round it, nothing outside the cell.
using Blurred = std::array<int32_t, 144>;

// A distinct character: its indices, blurred form, cells and limits.
struct Distinct {
  CellIndices indices;
  Blurred blurred;
  uint64_t count = 0;
  uint8_t highest = 0;          // the highest index it uses
  uint8_t palette_colours = 4;  // the fewest colours among its cells' palettes
};

Blurred blurred_form(const CellIndices& indices) {
  constexpr int32_t w[5] = {1, 4, 6, 4, 1};
  Blurred blurred{};
  for (int y = -2; y < 10; ++y)
    for (int x = -2; x < 10; ++x) {
      int32_t sum = 0;
      for (int dy = -2; dy <= 2; ++dy)
        for (int dx = -2; dx <= 2; ++dx) {
          const int sy = y + dy, sx = x + dx;
          if (sy >= 0 && sy < 8 && sx >= 0 && sx < 8) sum += w[dy + 2] * w[dx + 2] * indices[size_t(sy * 8 + sx)];
        }
      blurred[size_t((y + 2) * 12 + x + 2)] = sum;
    }
  return blurred;
}

void blur(Distinct& d) {
  d.blurred = blurred_form(d.indices);
  d.highest = *std::max_element(d.indices.begin(), d.indices.end());
}

// What showing `a` as `b` costs a cell: the blurred difference (what the
// eye sees of a dithered cell) weighed above the pixels' own.
uint64_t distance(const CellIndices& a, const Blurred& a_blurred, const CellIndices& b, const Blurred& b_blurred) {
  uint64_t sum = 0;
  for (size_t p = 0; p < a_blurred.size(); ++p) {
    const int64_t d = a_blurred[p] - b_blurred[p];
    sum += uint64_t(d * d);
  }
  for (size_t p = 0; p < 64; ++p) {
    const int64_t e = 256 * (int64_t(a[p]) - b[p]);
    sum += uint64_t(e * e) / 16;
  }
  return sum;
}

uint64_t distance(const Distinct& a, const Distinct& b) { return distance(a.indices, a.blurred, b.indices, b.blurred); }

bool may_become(const Distinct& from, const Distinct& to) { return to.highest < from.palette_colours; }

// The distinct characters of the cells (standing forms), in the order of
// their first cell; `of_cell` gets each cell's character and orientation.
std::vector<Distinct> gather(const std::vector<BudgetCell>& cells, bool flip,
                             std::vector<std::pair<uint32_t, uint8_t>>& of_cell) {
  std::vector<Distinct> distinct;
  std::unordered_map<Key, uint32_t, KeyHash> index;
  of_cell.resize(cells.size());
  for (size_t c = 0; c < cells.size(); ++c) {
    const auto [form, orientation] = canonical(cells[c].indices, flip);
    const auto [it, inserted] = index.try_emplace(key_of(form), uint32_t(distinct.size()));
    if (inserted) {
      Distinct d;
      d.indices = form;
      d.palette_colours = cells[c].palette_colours;
      distinct.push_back(d);
    }
    Distinct& d = distinct[it->second];
    ++d.count;
    d.palette_colours = std::min(d.palette_colours, cells[c].palette_colours);
    of_cell[c] = {it->second, uint8_t(orientation)};
  }
  for (Distinct& d : distinct) blur(d);
  return distinct;
}

// Every cell shown as the character `target` gives its own.
void apply(std::vector<BudgetCell>& cells, const std::vector<Distinct>& distinct,
           const std::vector<std::pair<uint32_t, uint8_t>>& of_cell, const std::vector<uint32_t>& target) {
  for (size_t c = 0; c < cells.size(); ++c) {
    uint32_t t = of_cell[c].first;
    while (target[t] != t) t = target[t];
    if (t != of_cell[c].first) cells[c].indices = oriented(distinct[t].indices, of_cell[c].second);
  }
}

// Each s x s square of indices as the nearest index to its mean.
void coarsen(std::vector<BudgetCell>& cells, size_t s) {
  for (BudgetCell& cell : cells)
    for (size_t y0 = 0; y0 < 8; y0 += s)
      for (size_t x0 = 0; x0 < 8; x0 += s) {
        uint32_t sum = 0;
        for (size_t y = y0; y < y0 + s; ++y)
          for (size_t x = x0; x < x0 + s; ++x) sum += cell.indices[y * 8 + x];
        const uint8_t mean = uint8_t((2 * sum + s * s) / (2 * s * s));
        for (size_t y = y0; y < y0 + s; ++y)
          for (size_t x = x0; x < x0 + s; ++x) cell.indices[y * 8 + x] = mean;
      }
}

constexpr uint32_t none = std::numeric_limits<uint32_t>::max();

}  // namespace

size_t distinct_characters(const std::vector<BudgetCell>& cells, bool flip) {
  std::unordered_map<Key, uint32_t, KeyHash> index;
  for (const BudgetCell& cell : cells) index.try_emplace(key_of(canonical(cell.indices, flip).first), 0);
  return index.size();
}

bool hold_character_budget(std::vector<BudgetCell>& cells, size_t budget, bool flip) {
  if (distinct_characters(cells, flip) <= budget) return true;
  if (budget == 0) return false;
  // Too many to compare in pairs: squares of 2, 4, then 8 pixels made flat
  // until few enough remain for gathering round the commonest.
  for (size_t s = 2; s <= 8 && distinct_characters(cells, flip) > budget_search_cap * 8; s *= 2) coarsen(cells, s);
  std::vector<std::pair<uint32_t, uint8_t>> of_cell;
  std::vector<Distinct> distinct = gather(cells, flip, of_cell);
  std::vector<uint32_t> target(distinct.size());
  for (uint32_t i = 0; i < target.size(); ++i) target[i] = i;
  std::vector<bool> active(distinct.size(), true);
  size_t active_count = distinct.size();
  if (active_count > budget_search_cap) {
    // The commonest (the first met among equals) stay; each other goes to
    // the nearest of them that its palettes can show.
    std::vector<uint32_t> order(distinct.size());
    for (uint32_t i = 0; i < order.size(); ++i) order[i] = i;
    std::stable_sort(order.begin(), order.end(),
                     [&](uint32_t a, uint32_t b) { return distinct[a].count > distinct[b].count; });
    std::vector<uint32_t> kept(order.begin(), order.begin() + budget_search_cap);
    for (size_t k = budget_search_cap; k < order.size(); ++k) {
      const uint32_t i = order[k];
      uint32_t best = none;
      uint64_t best_cost = std::numeric_limits<uint64_t>::max();
      for (uint32_t j : kept)
        if (may_become(distinct[i], distinct[j])) {
          const uint64_t cost = distance(distinct[i], distinct[j]);
          if (cost < best_cost) best_cost = cost, best = j;
        }
      if (best == none) continue;
      target[i] = best;
      distinct[best].count += distinct[i].count;
      distinct[best].palette_colours = std::min(distinct[best].palette_colours, distinct[i].palette_colours);
      active[i] = false;
      --active_count;
    }
  }
  // Pairs: each character's nearest other that may stand for it; the
  // cheapest (cells times distance) is replaced, until the budget holds.
  std::vector<uint32_t> live;
  for (uint32_t i = 0; i < distinct.size(); ++i)
    if (active[i]) live.push_back(i);
  std::vector<uint32_t> best(distinct.size(), none);
  std::vector<uint64_t> best_distance(distinct.size(), 0);
  const auto find_best = [&](uint32_t i) {
    best[i] = none;
    uint64_t least = std::numeric_limits<uint64_t>::max();
    for (uint32_t j : live)
      if (j != i && active[j] && may_become(distinct[i], distinct[j])) {
        const uint64_t d = distance(distinct[i], distinct[j]);
        if (d < least) least = d, best[i] = j;
      }
    best_distance[i] = least;
  };
  for (uint32_t i : live) find_best(i);
  while (active_count > budget) {
    uint32_t cheapest = none;
    long double least = 0;
    for (uint32_t i : live)
      if (active[i] && best[i] != none) {
        const long double cost = (long double)(distinct[i].count) * best_distance[i];
        if (cheapest == none || cost < least) least = cost, cheapest = i;
      }
    if (cheapest == none) break;
    const uint32_t into = best[cheapest];
    target[cheapest] = into;
    active[cheapest] = false;
    --active_count;
    distinct[into].count += distinct[cheapest].count;
    const bool narrowed = distinct[cheapest].palette_colours < distinct[into].palette_colours;
    distinct[into].palette_colours = std::min(distinct[into].palette_colours, distinct[cheapest].palette_colours);
    if (narrowed) find_best(into);
    for (uint32_t i : live)
      if (active[i] && best[i] == cheapest) find_best(i);
  }
  // A character merged into one that was merged on in turn may have
  // drifted far: each goes to the nearest of those kept instead.
  std::vector<uint32_t> kept;
  for (uint32_t j : live)
    if (active[j]) kept.push_back(j);
  for (uint32_t i : live) {
    if (active[i]) continue;
    uint32_t nearest = none;
    uint64_t least = std::numeric_limits<uint64_t>::max();
    for (uint32_t j : kept)
      if (may_become(distinct[i], distinct[j])) {
        const uint64_t d = distance(distinct[i], distinct[j]);
        if (d < least) least = d, nearest = j;
      }
    if (nearest != none) target[i] = nearest;
  }
  apply(cells, distinct, of_cell, target);
  return active_count <= budget;
}
