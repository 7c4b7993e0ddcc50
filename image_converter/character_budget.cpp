#include "character_budget.hpp"

#include <algorithm>
#include <cmath>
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
  uint64_t own_count = 0;  // its own cells, before any merged into it
  // With the cells' source: the sum of their blurred sources, its own
  // cells' and with those merged into it.
  std::vector<double> own_source, source;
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

// What showing the cells of `from` (`count` of them, their blurred
// sources summing to `source`) as `to` adds to their blurred squared
// error against their sources; negative when `to` is nearer them.
double source_cost(const Distinct& from, const Distinct& to, uint64_t count, const std::vector<double>& source) {
  double cost = 0;
  for (size_t p = 0; p < 144; ++p) {
    const double a = from.blurred[p], b = to.blurred[p];
    cost += double(count) * (b * b - a * a) - 2.0 * (b - a) * source[p];
  }
  return cost;
}

bool may_become(const Distinct& from, const Distinct& to) { return to.highest < from.palette_colours; }

// A cell's source (lumas, 255 white) blurred as the characters are, in
// their units.
std::vector<double> blurred_source(const std::array<uint8_t, 64>& luma) {
  constexpr double w[5] = {1, 4, 6, 4, 1};
  std::vector<double> blurred(144, 0.0);
  for (int y = -2; y < 10; ++y)
    for (int x = -2; x < 10; ++x) {
      double sum = 0;
      for (int dy = -2; dy <= 2; ++dy)
        for (int dx = -2; dx <= 2; ++dx) {
          const int sy = y + dy, sx = x + dx;
          if (sy >= 0 && sy < 8 && sx >= 0 && sx < 8)
            sum += w[dy + 2] * w[dx + 2] * (255.0 - luma[size_t(sy * 8 + sx)]) / 85.0;
        }
      blurred[size_t((y + 2) * 12 + x + 2)] = sum;
    }
  return blurred;
}

// The distinct characters of the cells (standing forms), in the order of
// their first cell; `of_cell` gets each cell's character and orientation.
std::vector<Distinct> gather(const std::vector<BudgetCell>& cells, bool flip,
                             std::vector<std::pair<uint32_t, uint8_t>>& of_cell,
                             const std::vector<std::array<uint8_t, 64>>* sources) {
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
    if (sources) {
      const std::vector<double> b = blurred_source((*sources)[c]);
      if (d.source.empty()) d.source.assign(144, 0.0);
      for (size_t p = 0; p < 144; ++p) d.source[p] += b[p];
    }
    d.palette_colours = std::min(d.palette_colours, cells[c].palette_colours);
    of_cell[c] = {it->second, uint8_t(orientation)};
  }
  for (Distinct& d : distinct) {
    blur(d);
    d.own_count = d.count;
    d.own_source = d.source;
  }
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

bool hold_character_budget(std::vector<BudgetCell>& cells, size_t budget, bool flip,
                           const std::vector<std::array<uint8_t, 64>>* sources) {
  if (flip) sources = nullptr;  // the sources are not mirrored with their cells
  size_t characters = distinct_characters(cells, flip);
  if (characters <= budget) return true;
  if (budget == 0) return false;
  // Too many to compare in pairs: squares of 2, 4, then 8 pixels made flat
  // until few enough remain for gathering round the commonest.
  for (size_t s = 2; s <= 8 && characters > budget_search_cap * 8; s *= 2) {
    coarsen(cells, s);
    characters = distinct_characters(cells, flip);
  }
  std::vector<std::pair<uint32_t, uint8_t>> of_cell;
  if (sources && sources->size() != cells.size()) sources = nullptr;
  // Coarsened cells are no longer what the dithering chose for the source.
  if (characters > budget_search_cap) sources = nullptr;
  std::vector<Distinct> distinct = gather(cells, flip, of_cell, sources);
  const bool with_source = sources != nullptr;
  const auto cost_of = [&](const Distinct& from, const Distinct& to) {
    return with_source ? source_cost(from, to, from.count, from.source)
                       : double(from.count) * double(distance(from, to));
  };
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
  std::vector<double> best_cost(distinct.size(), 0);
  const auto find_best = [&](uint32_t i) {
    best[i] = none;
    double least = std::numeric_limits<double>::max();
    for (uint32_t j : live)
      if (j != i && active[j] && may_become(distinct[i], distinct[j])) {
        const double c = cost_of(distinct[i], distinct[j]);
        if (c < least) least = c, best[i] = j;
      }
    best_cost[i] = least;
  };
  for (uint32_t i : live) find_best(i);
  while (active_count > budget) {
    uint32_t cheapest = none;
    for (uint32_t i : live)
      if (active[i] && best[i] != none && (cheapest == none || best_cost[i] < best_cost[cheapest])) cheapest = i;
    if (cheapest == none) break;
    const uint32_t into = best[cheapest];
    target[cheapest] = into;
    active[cheapest] = false;
    --active_count;
    distinct[into].count += distinct[cheapest].count;
    if (with_source)
      for (size_t p = 0; p < 144; ++p) distinct[into].source[p] += distinct[cheapest].source[p];
    distinct[into].palette_colours = std::min(distinct[into].palette_colours, distinct[cheapest].palette_colours);
    // Its cells, and so what replacing it costs, have grown.
    find_best(into);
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
    double least = std::numeric_limits<double>::max();
    for (uint32_t j : kept)
      if (may_become(distinct[i], distinct[j])) {
        const double c = with_source ? source_cost(distinct[i], distinct[j], distinct[i].own_count, distinct[i].own_source)
                                     : double(distance(distinct[i], distinct[j]));
        if (c < least) least = c, nearest = j;
      }
    if (nearest != none) target[i] = nearest;
  }
  apply(cells, distinct, of_cell, target);
  return active_count <= budget;
}

namespace {

// The blur that dithering is judged by: a Gaussian of sigma 1 to 3 pixels
// out, over a cell's window of the cell and 3 pixels round it.
constexpr int reach = 3;
constexpr int side = 8 + 2 * reach;
constexpr size_t window_pixels = size_t(side) * side;
using Window = std::array<float, window_pixels>;

struct Gaussian {
  float w[2 * reach + 1];
  Gaussian() {
    float sum = 0;
    for (int d = -reach; d <= reach; ++d) sum += w[d + reach] = std::exp(-0.5f * float(d * d));
    for (float& v : w) v /= sum;
  }
};

const Gaussian gaussian;

// A character's values blurred over its window, nothing outside the cell.
Window window_of(const CellIndices& c) {
  float rows[8][side] = {};
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 8; ++x)
      for (int d = -reach; d <= reach; ++d) rows[y][x + reach + d] += gaussian.w[d + reach] * float(c[size_t(y * 8 + x)]);
  Window out{};
  for (int y = 0; y < 8; ++y)
    for (int d = -reach; d <= reach; ++d)
      for (int x = 0; x < side; ++x) out[size_t((y + reach + d) * side + x)] += gaussian.w[d + reach] * rows[y][x];
  return out;
}

// A picture of values (`value(at)`) blurred into `out`, nothing outside
// it; `rows` holds the rows blurred across.
template <class Value>
void blur_picture(Value value, uint32_t width, uint32_t height, std::vector<float>& rows, std::vector<float>& out) {
  rows.assign(size_t(width) * height, 0.0f);
  out.assign(size_t(width) * height, 0.0f);
  for (uint32_t y = 0; y < height; ++y)
    for (uint32_t x = 0; x < width; ++x) {
      float sum = 0;
      for (int d = -reach; d <= reach; ++d) {
        const int64_t sx = int64_t(x) + d;
        if (sx >= 0 && sx < int64_t(width)) sum += gaussian.w[d + reach] * value(size_t(y) * width + size_t(sx));
      }
      rows[size_t(y) * width + x] = sum;
    }
  for (uint32_t y = 0; y < height; ++y)
    for (uint32_t x = 0; x < width; ++x) {
      float sum = 0;
      for (int d = -reach; d <= reach; ++d) {
        const int64_t sy = int64_t(y) + d;
        if (sy >= 0 && sy < int64_t(height)) sum += gaussian.w[d + reach] * rows[size_t(sy) * width + x];
      }
      out[size_t(y) * width + x] = sum;
    }
}

// The state of a re-dithering: the values shown and, blurred, how far they
// are from the blurred source.
struct Redither {
  uint32_t width, height, columns, rows;
  std::vector<uint8_t> shown;
  std::vector<float> target;      // the blurred source, in values
  std::vector<float> difference;  // blurred shown less target
  std::vector<float> scratch;

  // A cell's window clipped to the picture: rows [y0, y1), columns [x0, x1).
  struct Clip {
    int64_t left, top;  // the window's corner in the picture
    int x0, x1, y0, y1;
  };
  Clip clip(size_t cell) const {
    Clip c;
    c.left = int64_t(cell % columns) * 8 - reach;
    c.top = int64_t(cell / columns) * 8 - reach;
    c.x0 = int(std::max<int64_t>(0, -c.left));
    c.y0 = int(std::max<int64_t>(0, -c.top));
    c.x1 = int(std::min<int64_t>(side, int64_t(width) - c.left));
    c.y1 = int(std::min<int64_t>(side, int64_t(height) - c.top));
    return c;
  }
  float& at(const Clip& c, int x, int y) { return difference[size_t(c.top + y) * width + size_t(c.left + x)]; }

  CellIndices cell_values(size_t cell) const {
    CellIndices out;
    const size_t x0 = cell % columns * 8, y0 = cell / columns * 8;
    for (size_t y = 0; y < 8; ++y)
      for (size_t x = 0; x < 8; ++x) out[y * 8 + x] = shown[(y0 + y) * width + x0 + x];
    return out;
  }
  void show(size_t cell, const CellIndices& values, const Window& old_window, const Window& new_window) {
    const size_t x0 = cell % columns * 8, y0 = cell / columns * 8;
    for (size_t y = 0; y < 8; ++y)
      for (size_t x = 0; x < 8; ++x) shown[(y0 + y) * width + x0 + x] = values[y * 8 + x];
    const Clip c = clip(cell);
    for (int y = c.y0; y < c.y1; ++y)
      for (int x = c.x0; x < c.x1; ++x) at(c, x, y) += new_window[size_t(y * side + x)] - old_window[size_t(y * side + x)];
  }

  // The difference made again from what is shown; its squared sum.
  double refresh() {
    blur_picture([&](size_t at) { return float(shown[at]); }, width, height, scratch, difference);
    double sum = 0;
    for (size_t p = 0; p < difference.size(); ++p) {
      difference[p] -= target[p];
      sum += double(difference[p]) * difference[p];
    }
    return sum;
  }
};

// Each cell in turn the character of `book` that least errs beside its
// neighbours as shown; `of_cell` gets each one's.
void choose_characters(Redither& r, const std::vector<CellIndices>& book, const std::vector<Window>& windows,
                       std::vector<uint32_t>& of_cell, std::vector<uint32_t>& second, std::vector<float>& margin) {
  const size_t cells = size_t(r.columns) * r.rows;
  float rest[window_pixels];
  std::vector<float> totals(book.size(), 0.0f);
  std::vector<uint32_t> order(book.size());
  for (uint32_t k = 0; k < book.size(); ++k) {
    for (float v : windows[k]) totals[k] += v;
    order[k] = k;
  }
  std::stable_sort(order.begin(), order.end(), [&](uint32_t a, uint32_t b) { return totals[a] < totals[b]; });
  for (size_t cell = 0; cell < cells; ++cell) {
    const CellIndices values = r.cell_values(cell);
    const Window old_window = window_of(values);
    const Redither::Clip c = r.clip(cell);
    // What the neighbours and the source leave for the cell to meet.
    for (int y = c.y0; y < c.y1; ++y)
      for (int x = c.x0; x < c.x1; ++x) rest[y * side + x] = r.at(c, x, y) - old_window[size_t(y * side + x)];
    uint32_t best = 0, next = 0;
    float least = std::numeric_limits<float>::max(), next_least = least;
    const auto consider = [&](uint32_t k) {
      const float* w = windows[k].data();
      float sum = 0;
      for (int y = c.y0; y < c.y1 && sum < next_least; ++y)
        for (int x = c.x0; x < c.x1; ++x) {
          const float e = rest[y * side + x] + w[y * side + x];
          sum += e * e;
        }
      if (sum < least || (sum == least && k < best)) next_least = least, next = best, least = sum, best = k;
      else if (sum < next_least) next_least = sum, next = k;
    };
    if (c.x0 > 0 || c.y0 > 0 || c.x1 < side || c.y1 < side) {
      for (uint32_t k = 0; k < book.size(); ++k) consider(k);
    } else {
      // A whole window errs at least by its summed error squared over its
      // pixels: the characters are met from the sum nearest, outwards,
      // until that bound passes the second best.
      float rest_sum = 0;
      for (size_t p = 0; p < window_pixels; ++p) rest_sum += rest[p];
      const auto bound = [&](size_t i) {
        const float e = totals[order[i]] + rest_sum;
        return e * e / float(window_pixels);
      };
      size_t up = size_t(std::lower_bound(order.begin(), order.end(), -rest_sum,
                                          [&](uint32_t k, float v) { return totals[k] < v; }) -
                         order.begin());
      size_t down = up;  // the next below is down - 1
      while (true) {
        const bool can_up = up < order.size() && bound(up) < next_least;
        const bool can_down = down > 0 && bound(down - 1) < next_least;
        if (!can_up && !can_down) break;
        if (can_up && (!can_down || bound(up) <= bound(down - 1))) consider(order[up++]);
        else consider(order[--down]);
      }
    }
    of_cell[cell] = best;
    second[cell] = next;
    margin[cell] = next_least - least;
    if (book[best] != values) r.show(cell, book[best], old_window, windows[best]);
  }
}

// The pattern nearest what the cells `users` would have it show, from
// `start`: each value tried at each pixel, then neighbouring pixels'
// values exchanged (the mean kept, the dots moved), while that lessens
// their blurred error.
CellIndices best_pattern(Redither& r, const CellIndices& start, const std::vector<uint32_t>& users) {
  // For each window pixel: how many cells see it, and their differences.
  float seen[window_pixels] = {}, sum[window_pixels] = {};
  for (uint32_t cell : users) {
    const Redither::Clip c = r.clip(cell);
    for (int y = c.y0; y < c.y1; ++y)
      for (int x = c.x0; x < c.x1; ++x) {
        seen[y * side + x] += 1.0f;
        sum[y * side + x] += r.at(c, x, y);
      }
  }
  constexpr int taps = 2 * reach + 1;
  float kernel[taps][taps];
  for (int dy = 0; dy < taps; ++dy)
    for (int dx = 0; dx < taps; ++dx) kernel[dy][dx] = gaussian.w[dy] * gaussian.w[dx];
  const auto origin = [](int q) { return (q / 8) * side + q % 8; };  // the kernel's corner
  // Changing pixel q by d changes the error by 2 d lean(q) + d^2 weight[q];
  // q up by d and its neighbour to the right (below) down by d, by
  // 2 d (lean(q) - lean(o)) + d^2 (weight[q] + weight[o] - 2 overlap).
  float weight[64], right[64] = {}, below[64] = {};
  for (int q = 0; q < 64; ++q) {
    const float* s_ = seen + origin(q);
    float w = 0, rt = 0, bl = 0;
    for (int dy = 0; dy < taps; ++dy)
      for (int dx = 0; dx < taps; ++dx) {
        const float k = kernel[dy][dx], at = s_[dy * side + dx];
        w += k * k * at;
        if (dx > 0) rt += k * kernel[dy][dx - 1] * at;
        if (dy > 0) bl += k * kernel[dy - 1][dx] * at;
      }
    weight[q] = w, right[q] = rt, below[q] = bl;
  }
  // right[q] (below[q]): q's kernel times that of the pixel right of
  // (below) q, over the cells' pixels.
  const auto lean = [&](int q) {
    const float* s_ = sum + origin(q);
    float a = 0;
    for (int dy = 0; dy < taps; ++dy)
      for (int dx = 0; dx < taps; ++dx) a += kernel[dy][dx] * s_[dy * side + dx];
    return a;
  };
  const auto apply = [&](int q, int delta) {
    float* s_ = sum + origin(q);
    const float* n = seen + origin(q);
    for (int dy = 0; dy < taps; ++dy)
      for (int dx = 0; dx < taps; ++dx) s_[dy * side + dx] += kernel[dy][dx] * float(delta) * n[dy * side + dx];
  };
  CellIndices pattern = start;
  for (int sweep = 0; sweep < 3; ++sweep) {
    bool changed = false;
    for (int q = 0; q < 64; ++q) {
      const float a = lean(q), b = weight[q];
      int best_delta = 0;
      float best_change = 0;
      for (int v = 0; v < 4; ++v) {
        const int delta = v - pattern[size_t(q)];
        const float change = 2.0f * float(delta) * a + float(delta * delta) * b;
        if (delta != 0 && change < best_change) best_change = change, best_delta = delta;
      }
      if (best_delta == 0) continue;
      changed = true;
      pattern[size_t(q)] = uint8_t(pattern[size_t(q)] + best_delta);
      apply(q, best_delta);
    }
    if (!changed) break;
  }
  for (int sweep = 0; sweep < 2; ++sweep) {
    bool changed = false;
    for (int q = 0; q < 64; ++q)
      for (int step : {1, 8}) {
        const int o = q + step;
        if (o >= 64 || (step == 1 && q % 8 == 7) || pattern[size_t(q)] == pattern[size_t(o)]) continue;
        const int d = int(pattern[size_t(o)]) - int(pattern[size_t(q)]);  // q gains d, o loses it
        const float overlap = step == 1 ? right[q] : below[q];
        const float change =
            2.0f * float(d) * (lean(q) - lean(o)) + float(d * d) * (weight[q] + weight[o] - 2.0f * overlap);
        if (change >= 0) continue;
        changed = true;
        pattern[size_t(q)] = uint8_t(pattern[size_t(q)] + d);
        pattern[size_t(o)] = uint8_t(pattern[size_t(o)] - d);
        apply(q, d);
        apply(o, -d);
      }
    if (!changed) break;
  }
  return pattern;
}

// Each character of `book` made the pattern that best serves its cells;
// a character no cell uses goes to the cell that errs most among those
// sharing theirs.
void update_book(Redither& r, std::vector<CellIndices>& book, std::vector<Window>& windows,
                 std::vector<uint32_t>& of_cell, const std::vector<uint32_t>& second, const std::vector<float>& margin,
                 size_t freed) {
  const size_t cells = of_cell.size();
  std::vector<std::vector<uint32_t>> users(book.size());
  for (uint32_t cell = 0; cell < cells; ++cell) users[of_cell[cell]].push_back(cell);
  // The characters whose cells lose least by taking their next best are
  // freed for the cells that err most.
  if (freed > 0 && book.size() > 1) {
    std::vector<std::pair<float, uint32_t>> worth;
    for (uint32_t k = 0; k < book.size(); ++k) {
      if (users[k].empty()) continue;
      float sum = 0;
      for (uint32_t cell : users[k]) sum += margin[cell];
      worth.push_back({sum, k});
    }
    std::sort(worth.begin(), worth.end());
    std::vector<bool> freeing(book.size(), false);
    for (size_t i = 0; i < worth.size() && i < freed; ++i) freeing[worth[i].second] = true;
    for (size_t i = 0; i < worth.size() && i < freed; ++i) {
      const uint32_t k = worth[i].second;
      bool movable = true;
      for (uint32_t cell : users[k]) movable &= !freeing[second[cell]] && second[cell] != k;
      if (!movable) {
        freeing[k] = false;
        continue;
      }
      for (uint32_t cell : users[k]) {
        const uint32_t to = second[cell];
        r.show(cell, book[to], windows[k], windows[to]);
        of_cell[cell] = to;
        users[to].push_back(cell);
      }
      users[k].clear();
    }
  }
  std::vector<uint32_t> unused;
  for (uint32_t k = 0; k < book.size(); ++k)
    if (users[k].empty()) unused.push_back(k);
  if (!unused.empty()) {
    std::vector<std::pair<float, uint32_t>> errs(cells);
    for (uint32_t cell = 0; cell < cells; ++cell) {
      const size_t x0 = cell % r.columns * 8, y0 = cell / r.columns * 8;
      float sum = 0;
      for (size_t y = 0; y < 8; ++y)
        for (size_t x = 0; x < 8; ++x) {
          const float d = r.difference[(y0 + y) * r.width + x0 + x];
          sum += d * d;
        }
      errs[cell] = {-sum, cell};
    }
    std::sort(errs.begin(), errs.end());
    size_t next = 0;
    for (uint32_t k : unused) {
      while (next < cells && users[of_cell[errs[next].second]].size() < 2) ++next;
      if (next == cells) break;
      const uint32_t cell = errs[next++].second;
      std::vector<uint32_t>& from = users[of_cell[cell]];
      from.erase(std::find(from.begin(), from.end(), cell));
      users[k].push_back(cell);
      of_cell[cell] = k;
      book[k] = r.cell_values(cell);
    }
  }
  for (uint32_t k = 0; k < book.size(); ++k) {
    if (users[k].empty()) continue;
    const CellIndices pattern = best_pattern(r, book[k], users[k]);
    const Window window = window_of(pattern);
    for (uint32_t cell : users[k]) {
      const CellIndices values = r.cell_values(cell);
      if (values != pattern) r.show(cell, pattern, window_of(values), window);
    }
    book[k] = pattern;
    windows[k] = window;
  }
}

}  // namespace

unsigned redither_passes(size_t cells) { return cells <= 16384 ? 4 : 2; }

void redither_within_budget(std::vector<uint8_t>& index, const std::vector<uint8_t>& unlimited,
                            const std::vector<float>& lumas, uint32_t width, uint32_t height) {
  Redither r{width, height, width / 8, height / 8, index, {}, {}, {}};
  const size_t cells = size_t(r.columns) * r.rows;
  if (cells == 0 || index.size() != size_t(width) * height || unlimited.size() != index.size() ||
      lumas.size() != index.size())
    return;
  // The characters of the whole cells: the set each cell then takes one of.
  std::vector<CellIndices> book;
  std::unordered_map<Key, uint32_t, KeyHash> known;
  for (size_t cell = 0; cell < cells; ++cell) {
    const CellIndices values = r.cell_values(cell);
    if (known.try_emplace(key_of(values), uint32_t(book.size())).second) book.push_back(values);
  }
  std::vector<Window> windows;
  for (const CellIndices& c : book) windows.push_back(window_of(c));
  blur_picture([&](size_t at) { return (255.0f - lumas[at]) / 85.0f; }, width, height, r.scratch, r.target);
  double least = r.refresh();
  // The first pass meets, in the cells not yet visited, the dithering that
  // had no budget: what the cells would show at best.
  for (size_t cell = 0; cell < cells; ++cell) {
    const size_t x0 = cell % r.columns * 8, y0 = cell / r.columns * 8;
    for (size_t y = 0; y < 8; ++y)
      for (size_t x = 0; x < 8; ++x) r.shown[(y0 + y) * width + x0 + x] = unlimited[(y0 + y) * width + x0 + x];
  }
  r.refresh();
  std::vector<uint32_t> of_cell(cells, 0), second(cells, 0);
  std::vector<float> margin(cells, 0.0f);
  const size_t freed = std::max<size_t>(1, book.size() / 32);
  const unsigned passes = redither_passes(cells);
  for (unsigned pass = 0; pass < passes; ++pass) {
    choose_characters(r, book, windows, of_cell, second, margin);
    double error = r.refresh();
    if (error < least) least = error, index = r.shown;
    update_book(r, book, windows, of_cell, second, margin, pass + 1 < passes ? freed : 0);
    error = r.refresh();
    if (error < least) least = error, index = r.shown;
  }
}
