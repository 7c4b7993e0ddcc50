// Palettes for any picture. Each block's pixels are counted as distinct
// colours with weights; palettes are then clustered over the blocks and
// colours within the palettes alternately, as k-means does: each block goes
// to the palette that costs it least, and each palette's colours are the
// weighted k-means of its blocks' pixels. Palettes are added one at a time
// by splitting the costliest in two (two-means of its blocks' mean
// colours). Then each palette in turn is dissolved into the others and the
// costliest split again in its place, kept when that costs less. Colours
// are snapped to the best 15-bit values and the blocks placed once more by
// the exact error, so the result is what nearest_colour shows. A picture
// whose blocks the exact packer places in the palettes comes back as is.
//
// The error: squared distance in a space of six axes, the colour's 8-bit
// red, green and blue beside its Oklab lightness and opponent axes, each
// scaled. Distance in RGB is what PSNR measures; Oklab is what the eye (and
// CIEDE2000) sees, so that hues and dark shades are not traded for small
// RGB gains. Being one Euclidean space, the mean of a cluster is still its
// best centre.
//
// Work: every pass looks at each block's distinct colours (at most its
// pixels) once for each palette's colours, and the number of passes is
// fixed (palettes x (split + jump rounds) + final rounds), so the time is
// linear in the pixels, times palettes squared; a table of 32,768 colours'
// coordinates is made once. Work that would give the same result is not
// done again: a palette whose blocks have not changed since its k-means
// settled is not fitted again, and a block's cost under a palette is kept
// until the palette's centres change. A jump is given up once its cost,
// falling as fast as in its last round, could not come back in time.
//
// Deterministic: integer coordinates from a fixed table, floating point
// only added, multiplied and divided in a fixed order (the SSE2 lanes do
// each lane's steps in the order the plain loops do), no clock or
// addresses; ties go to the lower index.
#include "colour_fit.hpp"

#include <algorithm>
#include <array>
#include <bit>
#include <limits>
#if defined(__SSE2__) || defined(_M_X64)
#include <emmintrin.h>
#endif

#include "colour15.hpp"
#include "palette_packing.hpp"

namespace {
// Rounds of the alternation: after each palette is added, at the end, and
// of k-means within a palette each time.
constexpr int final_rounds = 20, colour_rounds = 4;
// Passes of the search that moves a palette elsewhere, and the rounds of
// alternation after each move.
constexpr int jump_passes = 1, jump_rounds = 6;
// Rounds of snapping again by the exact error at the end, at most.
constexpr int exact_rounds = 4;

constexpr uint16_t white = 0x7FFF;
constexpr size_t dims = 6;
using Coords = std::array<int32_t, dims>;
using Point = std::array<float, dims>;
using Sum = std::array<double, dims>;

// Units of an axis: an 8-bit RGB step is `rgb_unit`; Oklab's lightness
// and opponent axes (about 0 to 1) are scaled so that their weight beside
// RGB is what both measures of quality favour.
constexpr double rgb_unit = 8.0;
constexpr double lab_scale = 8.0 * 255.0 * 0.3;
constexpr std::array<double, dims> axis_scale = {rgb_unit, rgb_unit, rgb_unit, lab_scale, lab_scale, lab_scale};

// The light that a 5-bit component stands for (its 8-bit value through the
// sRGB curve), written out so that no machine's library rounds differently.
constexpr std::array<double, 32> linear5 = {
    0, 0.0024282158683907001, 0.005181516702338386, 0.0091340587022207872, 0.015208514422912709,
    0.022173884793387381, 0.030713443732993635, 0.040915196906853191, 0.054480276442442369, 0.068478169844400166,
    0.084376211544148816, 0.10224173308810132, 0.12477181756095049, 0.14702726649759498, 0.17144110073282259,
    0.19806931955994886, 0.23074004852434915, 0.26225065752969623, 0.29613827079832111, 0.33245153634617935,
    0.3762621229909065, 0.41788507084813747, 0.46207699965440707, 0.50888132085493376, 0.56471150570492923,
    0.61720656241965111, 0.67244315695768753, 0.73046074009035367, 0.79910273801440901, 0.86315721345410235,
    0.93011085837542373, 1};

// A cube root: x brought into [1/8, 1] by exact steps of 8, then five of
// Newton's steps from a straight-line guess (within 12% there, so the error
// is squared down past double precision).
double cube_root(double x) {
  if (x <= 0) return 0;
  double scale = 1;
  while (x < 0.125) x *= 8, scale *= 0.5;
  while (x > 1) x *= 0.125, scale *= 2;
  double y = 0.5 + 0.5 * x;
  for (int i = 0; i < 5; ++i) y = (2 * y + x / (y * y)) / 3;
  return y * scale;
}

int32_t rounded(double v) { return int32_t(v < 0 ? v - 0.5 : v + 0.5); }

struct CoordsTable {
  std::vector<Coords> of;  // a 15-bit colour's coordinates
  CoordsTable() : of(32768) {
    for (uint32_t c = 0; c < 32768; ++c) {
      const uint32_t r5 = c & 0x1F, g5 = (c >> 5) & 0x1F, b5 = (c >> 10) & 0x1F;
      const double r = linear5[r5], g = linear5[g5], b = linear5[b5];
      const double l = cube_root(0.4122214708 * r + 0.5363325363 * g + 0.0514459929 * b);
      const double m = cube_root(0.2119034982 * r + 0.6806995451 * g + 0.1073969566 * b);
      const double s = cube_root(0.0883024619 * r + 0.2817188376 * g + 0.6299787005 * b);
      const std::array<double, dims> v = {double(component8(uint8_t(r5))),
                                          double(component8(uint8_t(g5))),
                                          double(component8(uint8_t(b5))),
                                          0.2104542553 * l + 0.7936177850 * m - 0.0040720342 * s,
                                          1.9779984951 * l - 2.4285922050 * m + 0.4505937099 * s,
                                          0.0259040371 * l + 0.7827717662 * m - 0.8086757660 * s};
      for (size_t d = 0; d < dims; ++d) of[c][d] = rounded(v[d] * axis_scale[d]);
    }
  }
};

const std::vector<Coords>& coords() {
  static const CoordsTable table;
  return table.of;
}

// The fit's error between two colours' coordinates.
uint32_t squared_error(const Coords& x, const Coords& y) {
  uint32_t sum = 0;
  for (size_t d = 0; d < dims; ++d) {
    const int32_t e = x[d] - y[d];
    sum += uint32_t(e * e);
  }
  return sum;
}

double distance(const Point& p, const Coords& c) {
  double sum = 0;
  for (size_t d = 0; d < dims; ++d) {
    const double e = p[d] - c[d];
    sum += e * e;
  }
  return sum;
}

Point point_of(uint16_t colour) {
  const Coords& c = coords()[colour & 0x7FFF];
  Point p;
  for (size_t d = 0; d < dims; ++d) p[d] = float(c[d]);
  return p;
}

struct Sample {
  uint16_t colour = 0;
  uint32_t weight = 0;
};

/// Samples of equal colour made one, in ascending colour.
void merge_samples(std::vector<Sample>& samples) {
  std::sort(samples.begin(), samples.end(), [](const Sample& a, const Sample& b) { return a.colour < b.colour; });
  size_t out = 0;
  for (size_t i = 0; i < samples.size(); ++i) {
    if (out > 0 && samples[out - 1].colour == samples[i].colour)
      samples[out - 1].weight += samples[i].weight;
    else
      samples[out++] = samples[i];
  }
  samples.resize(out);
}

float distance(const Point& x, const Point& y) {
  float d = 0;
  for (size_t a = 0; a < dims; ++a) d += (x[a] - y[a]) * (x[a] - y[a]);
  return d;
}

/// Up to four centres laid out axis by axis, so that a point's distances
/// to all of them are counted side by side (each the same sum, in the same
/// order, as distance() counts it).
struct Lanes {
  static constexpr size_t width = 4;
  alignas(16) std::array<std::array<float, width>, dims> axis{};

  /// False when there are none or more centres than lanes.
  bool set(const std::vector<Point>& centres) {
    if (centres.empty() || centres.size() > width) return false;
    // Lanes past the centres repeat the first: never nearer than it.
    for (size_t j = 0; j < width; ++j)
      for (size_t a = 0; a < dims; ++a) axis[a][j] = centres[j < centres.size() ? j : 0][a];
    return true;
  }

  /// The nearest centre to `p` (ties: the lower) and its distance.
  uint32_t nearest(const Point& p, float& best_d) const {
#if defined(__SSE2__) || defined(_M_X64)
    // Four lanes in one register: the same single-precision steps.
    __m128 sum = _mm_setzero_ps();
    for (size_t a = 0; a < dims; ++a) {
      const __m128 e = _mm_sub_ps(_mm_load_ps(axis[a].data()), _mm_set1_ps(p[a]));
      sum = _mm_add_ps(sum, _mm_mul_ps(e, e));
    }
    // The least of the four, and the lowest lane that holds it.
    __m128 least = _mm_min_ps(sum, _mm_shuffle_ps(sum, sum, _MM_SHUFFLE(2, 3, 0, 1)));
    least = _mm_min_ps(least, _mm_shuffle_ps(least, least, _MM_SHUFFLE(1, 0, 3, 2)));
    best_d = _mm_cvtss_f32(least);
    return uint32_t(std::countr_zero(unsigned(_mm_movemask_ps(_mm_cmpeq_ps(sum, least)))));
#else
    float d[width] = {};
    for (size_t a = 0; a < dims; ++a)
      for (size_t j = 0; j < width; ++j) {
        const float e = axis[a][j] - p[a];
        d[j] += e * e;
      }
    uint32_t best = 0;
    best_d = d[0];
    for (uint32_t j = 1; j < width; ++j)
      if (d[j] < best_d) best_d = d[j], best = j;
    return best;
#endif
  }
};

/// A palette while it is fitted: its centres (drawn colours only), and
/// whether it was given and so never changes.
struct Cluster {
  std::vector<Point> centres;
  bool fixed = false;
  // Names these centres for the cache of block costs (0: not cached); a
  // new number whenever the centres change.
  uint64_t id = 0;
  // The blocks the centres were last fitted to, and whether that k-means
  // had settled: fitting the same blocks again would give the same centres.
  std::vector<uint32_t> members;
  bool settled = false;
  Lanes lanes;              // the centres side by side, when
  bool side_by_side = false;  // there are one to four of them
};

/// Weighted k-means of `points` into at most `k` centres, started from
/// `centres` (topped up by the worst-served point while short). `settled`
/// says whether it stopped because nothing moved: run again from its
/// result, it would return the same centres.
std::vector<Point> lloyd(const std::vector<Point>& points, const std::vector<double>& weights, std::vector<Point> centres,
                         size_t k, int rounds, bool* settled = nullptr) {
  if (settled) *settled = points.size() <= k;
  if (points.size() <= k) return points;
  std::vector<uint32_t> owner(points.size());
  for (int round = 0; round <= rounds; ++round) {
    // Top up: the point farthest (by weight) from every centre seeds one.
    while (centres.size() < k) {
      size_t worst = 0;
      double worst_cost = -1;
      Lanes lanes;
      const bool side_by_side = lanes.set(centres);
      for (size_t i = 0; i < points.size(); ++i) {
        double d = centres.empty() ? 1 : std::numeric_limits<double>::max();
        if (side_by_side) {
          float nearest = 0;
          lanes.nearest(points[i], nearest);
          d = nearest;
        } else {
          for (const Point& p : centres) d = std::min(d, double(distance(p, points[i])));
        }
        const double cost = d * weights[i];
        if (cost > worst_cost) worst_cost = cost, worst = i;
      }
      if (worst_cost == 0 && !centres.empty()) break;
      centres.push_back(points[worst]);
    }
    if (round == rounds) break;
    bool moved = false;
    Lanes lanes;
    const bool side_by_side = lanes.set(centres);
    for (size_t i = 0; i < points.size(); ++i) {
      uint32_t best = 0;
      float best_d = std::numeric_limits<float>::max();
      if (side_by_side) {
        best = lanes.nearest(points[i], best_d);
      } else {
        for (uint32_t j = 0; j < centres.size(); ++j) {
          const float d = distance(centres[j], points[i]);
          if (d < best_d) best_d = d, best = j;
        }
      }
      if (round == 0 || owner[i] != best) moved = true;
      owner[i] = best;
    }
    if (!moved) {
      if (settled) *settled = true;
      break;
    }
    std::vector<Sum> sums(centres.size(), Sum{});
    std::vector<double> total(centres.size(), 0);
    for (size_t i = 0; i < points.size(); ++i) {
      double* sum = sums[owner[i]].data();
      const float* point = points[i].data();
#if defined(__SSE2__) || defined(_M_X64)
      // Two axes at a time: the same double-precision steps.
      const __m128d w = _mm_set1_pd(weights[i]);
      for (size_t d = 0; d < dims; d += 2) {
        const __m128d x = _mm_cvtps_pd(_mm_castsi128_ps(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(point + d))));
        _mm_storeu_pd(sum + d, _mm_add_pd(_mm_loadu_pd(sum + d), _mm_mul_pd(x, w)));
      }
#else
      for (size_t d = 0; d < dims; ++d) sum[d] += double(point[d]) * weights[i];
#endif
      total[owner[i]] += weights[i];
    }
    std::vector<Point> next;
    for (size_t j = 0; j < centres.size(); ++j) {
      if (total[j] == 0) continue;  // emptied: topped up again next round
      Point p;
      for (size_t d = 0; d < dims; ++d) p[d] = float(sums[j][d] / total[j]);
      next.push_back(p);
    }
    centres = next;
  }
  return centres;
}

/// The 15-bit colour nearest to the members' weighted error: searched in a
/// cube of 5-bit steps around their mean RGB. A candidate's summed error
/// is counted from the members' weighted sums of coordinates and of their
/// squares (the same integer as summing fit_error member by member).
uint16_t snapped(const std::vector<Sample>& members) {
  const std::vector<Coords>& table = coords();
  double r = 0, g = 0, b = 0, w = 0;
  int64_t count = 0;
  std::array<int64_t, dims> sum{}, squares{};
  for (const Sample& s : members) {
    r += double(s.colour & 0x1F) * s.weight;
    g += double((s.colour >> 5) & 0x1F) * s.weight;
    b += double((s.colour >> 10) & 0x1F) * s.weight;
    w += s.weight;
    const Coords& x = table[s.colour];
    count += s.weight;
    for (size_t d = 0; d < dims; ++d) {
      sum[d] += int64_t(x[d]) * s.weight;
      squares[d] += int64_t(x[d]) * x[d] * s.weight;
    }
  }
  const int32_t r0 = rounded(r / w), g0 = rounded(g / w), b0 = rounded(b / w);
  uint16_t best = 0;
  uint64_t best_cost = std::numeric_limits<uint64_t>::max();
  for (int32_t db = -1; db <= 1; ++db)
    for (int32_t dg = -1; dg <= 1; ++dg)
      for (int32_t dr = -1; dr <= 1; ++dr) {
        const int32_t rr = r0 + dr, gg = g0 + dg, bb = b0 + db;
        if (rr < 0 || rr > 31 || gg < 0 || gg > 31 || bb < 0 || bb > 31) continue;
        const uint16_t c = uint16_t(rr | gg << 5 | bb << 10);
        const Coords& x = table[c];
        int64_t signed_cost = 0;
        for (size_t d = 0; d < dims; ++d)
          signed_cost += count * x[d] * x[d] - 2 * int64_t(x[d]) * sum[d] + squares[d];
        const uint64_t cost = uint64_t(signed_cost);
        if (cost < best_cost) best_cost = cost, best = c;
      }
  return best;
}

struct Fitter {
  size_t k;                         // drawn colours a palette holds
  const std::vector<std::vector<Sample>>& block_samples;  // each block's distinct colours
  std::vector<Cluster> clusters;
  std::vector<uint32_t> owner;  // each block's cluster

  size_t blocks() const { return block_samples.size(); }

  std::vector<uint32_t> pool_weight;  // a colour's weight while a pool is gathered, else 0
  // What the clustering sees of each block: its colours' coordinates, or
  // for a block of many colours, the weighted means of a few groups of
  // them (a block's cost under a palette changes little for it).
  std::vector<Point> reps;
  std::vector<double> rep_weight;
  std::vector<uint16_t> rep_colour;  // the colour a point is, or `group` for a group's mean
  std::vector<size_t> rep_start{0};
  static constexpr uint16_t group = 0xFFFF;

  /// A block's cost under cluster `c`; past `bound`, some value past it.
  /// Remembered for the cluster's centres: a cost known in full, or known
  /// to pass a bound at least as high, is not counted again.
  double block_cost(size_t b, uint32_t c, double bound = std::numeric_limits<double>::max()) {
    const uint64_t id = clusters[c].id;
    if (id == 0) return count_cost(b, clusters[c], bound);
    if (cache.size() < blocks() * clusters.size()) {
      // Grown by whole rows of clusters: a block's entries stay together.
      std::vector<CachedCost> grown(blocks() * clusters.size());
      for (size_t i = 0; i < blocks(); ++i)
        for (size_t j = 0; j < cache_width; ++j) grown[i * clusters.size() + j] = cache[i * cache_width + j];
      cache = std::move(grown);
      cache_width = clusters.size();
    }
    CachedCost& entry = cache[b * cache_width + c];
    if (entry.id == id && (entry.whole || entry.cost > bound)) return entry.cost;
    const double cost = count_cost(b, clusters[c], bound);
    entry = {id, cost, cost <= bound};
    return cost;
  }

  struct CachedCost {
    uint64_t id = 0;
    double cost = 0;
    bool whole = false;  // else only known to pass the bound it was counted to
  };
  std::vector<CachedCost> cache;  // a block's costs under each cluster, `cache_width` a block
  size_t cache_width = 0;
  uint64_t last_id = 0;

  /// Gives cluster `c`'s centres a new number, as they changed.
  void changed(uint32_t c) {
    clusters[c].id = ++last_id;
    clusters[c].settled = false;
    clusters[c].side_by_side = clusters[c].lanes.set(clusters[c].centres);
  }

  double count_cost(size_t b, const Cluster& c, double bound) const {
    double sum = 0;
    if (c.id != 0 && c.side_by_side) {
      for (size_t i = rep_start[b]; i < rep_start[b + 1] && sum <= bound; ++i) {
        float best = 0;
        c.lanes.nearest(reps[i], best);
        sum += best * rep_weight[i];
      }
      return sum;
    }
    for (size_t i = rep_start[b]; i < rep_start[b + 1] && sum <= bound; ++i) {
      float best = std::numeric_limits<float>::max();
      for (const Point& p : c.centres) best = std::min(best, distance(p, reps[i]));
      sum += best * rep_weight[i];
    }
    return sum;
  }

  /// The pixels of every block of `cluster`, equal colours made one, in
  /// the order the blocks first show them.
  std::vector<Sample> pooled(uint32_t cluster) {
    if (pool_weight.empty()) pool_weight.assign(32768, 0);
    std::vector<Sample> pool;
    for (size_t b = 0; b < blocks(); ++b) {
      if (owner[b] != cluster) continue;
      for (const Sample& s : block_samples[b]) {
        if (pool_weight[s.colour] == 0) pool.push_back({s.colour, 0});
        pool_weight[s.colour] += s.weight;
      }
    }
    for (Sample& s : pool) s.weight = pool_weight[s.colour], pool_weight[s.colour] = 0;
    return pool;
  }

  void refit(uint32_t cluster, int rounds) {
    Cluster& c = clusters[cluster];
    if (c.fixed) return;
    std::vector<uint32_t> members;
    for (size_t b = 0; b < blocks(); ++b)
      if (owner[b] == cluster) members.push_back(uint32_t(b));
    if (members.empty() || (c.settled && c.members == members)) return;
    // The blocks' points, equal colours made one (each the point of its
    // first showing).
    if (pool_weight.empty()) pool_weight.assign(32768, 0);
    size_t most = 0;
    for (const uint32_t b : members) most += rep_start[b + 1] - rep_start[b];
    std::vector<Point> points;
    std::vector<double> weights;
    std::vector<size_t> firsts;
    points.reserve(most), weights.reserve(most), firsts.reserve(most);
    for (const uint32_t b : members) {
      for (size_t i = rep_start[b]; i < rep_start[b + 1]; ++i) {
        if (rep_colour[i] == group) {
          points.push_back(reps[i]), weights.push_back(rep_weight[i]);
          continue;
        }
        if (pool_weight[rep_colour[i]] == 0) firsts.push_back(i);
        pool_weight[rep_colour[i]] += uint32_t(rep_weight[i]);
      }
    }
    for (const size_t i : firsts) {
      points.push_back(reps[i]), weights.push_back(pool_weight[rep_colour[i]]);
      pool_weight[rep_colour[i]] = 0;
    }
    if (points.empty()) return;
    bool settled = false;
    c.centres = lloyd(points, weights, c.centres, k, rounds, &settled);
    changed(cluster);
    c.members = std::move(members);
    c.settled = settled;
  }

  /// Each block to its cheapest cluster; true when one moved.
  bool assign() {
    bool moved = false;
    for (size_t b = 0; b < blocks(); ++b) {
      uint32_t best = owner[b];
      double best_cost = block_cost(b, best);
      for (uint32_t c = 0; c < clusters.size(); ++c) {
        if (c == owner[b] || clusters[c].centres.empty()) continue;
        const double cost = block_cost(b, c, best_cost);
        if (cost < best_cost || (cost == best_cost && c < best)) best_cost = cost, best = c;
      }
      if (best != owner[b]) owner[b] = best, moved = true;
    }
    return moved;
  }

  double total_cost() {
    double sum = 0;
    for (size_t b = 0; b < blocks(); ++b) sum += block_cost(b, owner[b]);
    return sum;
  }

  /// Splits the costliest fitted palette (from `first` on) in two by its
  /// blocks' mean colours, the second half going to the empty cluster
  /// `next`; false when every block is shown exactly.
  bool split(uint32_t next, uint32_t first) {
    std::vector<double> cost(blocks(), 0), palette_cost(clusters.size(), 0);
    size_t worst = blocks();
    for (size_t b = 0; b < blocks(); ++b) {
      if (owner[b] == next) continue;
      cost[b] = block_cost(b, owner[b]);
      palette_cost[owner[b]] += cost[b];
      if (worst == blocks() || cost[b] > cost[worst]) worst = b;
    }
    if (worst == blocks() || cost[worst] == 0) return false;
    uint32_t w = first;
    for (uint32_t c = first; c < clusters.size(); ++c)
      if (c != next && palette_cost[c] > palette_cost[w]) w = c;
    std::vector<size_t> members;
    for (size_t b = 0; b < blocks(); ++b)
      if (owner[b] == w) members.push_back(b);
    std::vector<Sum> mean(members.size(), Sum{});
    std::vector<double> weight(members.size(), 0);
    for (size_t m = 0; m < members.size(); ++m) {
      const size_t b = members[m];
      for (size_t i = rep_start[b]; i < rep_start[b + 1]; ++i) {
        for (size_t a = 0; a < dims; ++a) mean[m][a] += reps[i][a] * rep_weight[i];
        weight[m] += rep_weight[i];
      }
      if (weight[m] > 0)
        for (size_t a = 0; a < dims; ++a) mean[m][a] /= weight[m];
    }
    const auto dist = [](const Sum& x, const Sum& y) {
      double d = 0;
      for (size_t a = 0; a < dims; ++a) d += (x[a] - y[a]) * (x[a] - y[a]);
      return d;
    };
    // Two-means of the block means, from the costliest block and the one
    // farthest from it.
    size_t ia = 0;
    for (size_t m = 0; m < members.size(); ++m)
      if (cost[members[m]] > cost[members[ia]]) ia = m;
    size_t ib = ia;
    for (size_t m = 0; m < members.size(); ++m)
      if (dist(mean[m], mean[ia]) > dist(mean[ib], mean[ia])) ib = m;
    if (members.size() < 2 || ib == ia) {
      owner[worst] = next;
    } else {
      Sum ca = mean[ia], cb = mean[ib];
      std::vector<bool> to_b(members.size(), false);
      for (int round = 0; round < 8; ++round) {
        Sum sa{}, sb{};
        double wa = 0, wb = 0;
        for (size_t m = 0; m < members.size(); ++m) {
          to_b[m] = dist(mean[m], cb) < dist(mean[m], ca);
          Sum& sum = to_b[m] ? sb : sa;
          for (size_t a = 0; a < dims; ++a) sum[a] += mean[m][a] * weight[m];
          (to_b[m] ? wb : wa) += weight[m];
        }
        if (wa == 0 || wb == 0) break;
        for (size_t a = 0; a < dims; ++a) ca[a] = sa[a] / wa, cb[a] = sb[a] / wb;
      }
      for (size_t m = 0; m < members.size(); ++m)
        if (to_b[m]) owner[members[m]] = next;
      clusters[w].centres.clear();
      changed(w);
      refit(w, 8);
    }
    refit(next, 8);
    assign();
    return true;
  }

  /// Tries, for each fitted palette in turn, giving its blocks to the
  /// others and splitting the costliest again in its place; keeps what
  /// costs less. `tries` passes at most.
  void jumps(uint32_t first, int tries) {
    for (int pass = 0; pass < tries; ++pass) {
      bool better = false;
      double before = total_cost();
      for (uint32_t p = first; p < clusters.size(); ++p) {
        const std::vector<Cluster> kept_clusters = clusters;
        const std::vector<uint32_t> kept_owner = owner;
        clusters[p].centres.clear();
        changed(p);
        assign();
        if (split(p, first)) settle_jump(before);
        const double after = total_cost();
        if (after < before) {
          better = true;
          before = after;
        } else {
          clusters = kept_clusters;
          owner = kept_owner;
        }
      }
      if (!better) break;
    }
  }

  /// The alternation after a jump, `jump_rounds` at most; given up once
  /// the cost, falling as fast as in its last round, would still not come
  /// down to `before` by the last.
  void settle_jump(double before) {
    double last = 0;
    for (int round = 0; round < jump_rounds; ++round) {
      for (uint32_t c = 0; c < clusters.size(); ++c) refit(c, colour_rounds);
      if (!assign()) break;
      const double cost = total_cost();
      if (round > 0 && cost - before > (last - cost) * (jump_rounds - 1 - round)) break;
      last = cost;
    }
  }

  void alternate(int rounds) {
    for (int round = 0; round < rounds; ++round) {
      for (uint32_t c = 0; c < clusters.size(); ++c) refit(c, colour_rounds);
      if (!assign()) break;
    }
  }
};

/// The blocks' palettes when every block shows few enough colours for the
/// exact packer to place them all: then nothing changes.
bool exact_fit(const std::vector<std::vector<Sample>>& block_samples, const HardwareTarget& hardware,
               uint32_t max_palettes, ColourFit& fit) {
  const uint32_t per_cell = hardware.colours_per_cell();
  if (per_cell > most_palette_colours) return false;
  std::vector<ColourSet> sets;
  for (const std::vector<Sample>& samples : block_samples) {
    if (samples.size() > per_cell) return false;
    ColourSet set;
    for (const Sample& s : samples) set.colours[set.count++] = s.colour;
    sets.push_back(set);
  }
  const PalettePacking packing = pack_palettes(sets, max_palettes, palette_search_budget / 8, per_cell);
  if (!packing.fits() || packing.palettes.empty()) return false;
  for (const Palette& p : packing.palettes) {
    std::vector<uint16_t> colours;
    if (hardware.colour_0_clear) colours.push_back(0);
    colours.insert(colours.end(), p.colours.begin(), p.colours.begin() + p.count);
    if (colours.size() == (hardware.colour_0_clear ? 1u : 0u)) colours.push_back(white);
    fit.palettes.push_back(colours);
  }
  fit.block_palette = packing.cell_palette;
  return true;
}

}  // namespace

uint32_t fit_error(uint16_t a, uint16_t b) { return squared_error(coords()[a & 0x7FFF], coords()[b & 0x7FFF]); }

uint8_t nearest_colour(const std::vector<uint16_t>& palette, uint16_t colour, bool colour_0_clear) {
  const size_t first = colour_0_clear && palette.size() > 1 ? 1 : 0;
  const std::vector<Coords>& table = coords();
  const Coords& x = table[colour & 0x7FFF];
  size_t best = first;
  uint32_t best_error = std::numeric_limits<uint32_t>::max();
  for (size_t k = first; k < palette.size(); ++k) {
    const uint32_t e = squared_error(x, table[palette[k] & 0x7FFF]);
    if (e < best_error) best_error = e, best = k;
  }
  return uint8_t(best);
}

namespace {

/// Each block to the palette that shows it best by the exact error (ties:
/// the lower number); the summed error.
uint64_t place_blocks(const std::vector<std::vector<Sample>>& block_samples, bool clear_0, ColourFit& fit) {
  fit.block_palette.assign(block_samples.size(), 0);
  const std::vector<Coords>& table = coords();
  // Each palette's drawn colours' coordinates, as nearest_colour sees them.
  std::vector<std::vector<Coords>> drawn(fit.palettes.size());
  for (size_t c = 0; c < fit.palettes.size(); ++c) {
    const std::vector<uint16_t>& palette = fit.palettes[c];
    for (size_t i = clear_0 && palette.size() > 1 ? 1 : 0; i < palette.size(); ++i)
      drawn[c].push_back(table[palette[i] & 0x7FFF]);
  }
  uint64_t error = 0;
  for (size_t b = 0; b < block_samples.size(); ++b) {
    uint64_t best_cost = std::numeric_limits<uint64_t>::max();
    for (uint32_t c = 0; c < fit.palettes.size(); ++c) {
      uint64_t cost = 0;
      for (const Sample& s : block_samples[b]) {
        const Coords& x = table[s.colour];
        uint32_t nearest = std::numeric_limits<uint32_t>::max();
        for (const Coords& y : drawn[c]) nearest = std::min(nearest, squared_error(x, y));
        cost += uint64_t(nearest) * s.weight;
        if (cost >= best_cost) break;
      }
      if (cost < best_cost) best_cost = cost, fit.block_palette[b] = c;
    }
    error += best_cost;
  }
  return error;
}

/// How the fit runs.
struct Variant {
  size_t groups;     // the most points a block shows the clustering
  int split_rounds;  // rounds of the alternation after each palette is added
};

// One run: measured on photographs, gradients, pixel art and text, runs
// that differ in these choices (8 or 16 points a block, 1 or 2 rounds)
// gain under 0.05 dB as the best of several, for twice the time or more.
// A block of 8 x 8 pixels is seen whole; an object of 8 x 16, by 64 groups.
constexpr Variant variant = {64, 3};
// Past a million pixels a block shows the clustering 8 groups of its
// colours at most: the points then take at most 272 bytes a block beside
// the block's colours (8 bytes a pixel), and the passes over them a
// fraction of the time.
constexpr size_t large_picture_blocks = 16384, large_picture_groups = 8;

/// The fit from the blocks' colours.
ColourFit fit_once(const std::vector<std::vector<Sample>>& block_samples, const HardwareTarget& hardware, size_t k,
                   size_t total, const std::vector<std::vector<uint16_t>>& given) {
  const bool clear_0 = hardware.colour_0_clear;
  const size_t fixed = given.size();
  ColourFit fit;
  Fitter f{k, block_samples, {}, {}, {}, {}, {}, {}, {0}, {}, 0, 0};
  const size_t groups = block_samples.size() > large_picture_blocks ? large_picture_groups : variant.groups;
  for (const std::vector<Sample>& samples : block_samples) {
    std::vector<Point> points;
    std::vector<double> weights;
    std::vector<uint16_t> colours;
    for (const Sample& s : samples)
      points.push_back(point_of(s.colour)), weights.push_back(s.weight), colours.push_back(s.colour);
    if (points.size() > groups) {
      const std::vector<Point> centres = lloyd(points, weights, {}, groups, 3);
      std::vector<double> group_weight(centres.size(), 0);
      for (size_t i = 0; i < points.size(); ++i) {
        size_t best = 0;
        for (size_t j = 1; j < centres.size(); ++j)
          if (distance(centres[j], points[i]) < distance(centres[best], points[i])) best = j;
        group_weight[best] += weights[i];
      }
      points.clear();
      weights.clear();
      colours.clear();
      for (size_t j = 0; j < centres.size(); ++j)
        if (group_weight[j] > 0)
          points.push_back(centres[j]), weights.push_back(group_weight[j]), colours.push_back(Fitter::group);
    }
    f.rep_colour.insert(f.rep_colour.end(), colours.begin(), colours.end());
    f.reps.insert(f.reps.end(), points.begin(), points.end());
    f.rep_weight.insert(f.rep_weight.end(), weights.begin(), weights.end());
    f.rep_start.push_back(f.reps.size());
  }
  for (const std::vector<uint16_t>& palette : given) {
    Cluster c;
    c.fixed = true;
    for (size_t i = clear_0 ? 1 : 0; i < palette.size(); ++i) c.centres.push_back(point_of(palette[i]));
    f.clusters.push_back(c);
    f.changed(uint32_t(f.clusters.size() - 1));
  }
  f.owner.assign(block_samples.size(), 0);
  if (fixed > 0) f.assign();
  if (total > fixed) {
    // The first fitted palette: every block when none is given, else the
    // block the given ones serve worst.
    const uint32_t first = uint32_t(fixed);
    f.clusters.push_back(Cluster{});
    if (fixed == 0) {
      std::fill(f.owner.begin(), f.owner.end(), first);
    } else if (!block_samples.empty()) {
      size_t worst = 0;
      double worst_cost = -1;
      for (size_t b = 0; b < block_samples.size(); ++b) {
        const double cost = f.block_cost(b, f.owner[b]);
        if (cost > worst_cost) worst_cost = cost, worst = b;
      }
      f.owner[worst] = first;
    }
    f.refit(first, 8);
    f.assign();
    f.alternate(variant.split_rounds);
    // The rest one at a time, each split from the costliest.
    while (f.clusters.size() < total) {
      f.clusters.push_back(Cluster{});
      if (!f.split(uint32_t(f.clusters.size() - 1), first)) {
        f.clusters.pop_back();
        break;
      }
      f.alternate(variant.split_rounds);
    }
    f.alternate(final_rounds);
    f.jumps(first, jump_passes);
  }

  // Colours snapped to 15 bits, then each pixel's nearest snapped colour
  // regroups them, twice.
  fit.palettes.assign(f.clusters.size(), {});
  for (uint32_t c = 0; c < f.clusters.size(); ++c) {
    std::vector<uint16_t>& palette = fit.palettes[c];
    if (c < fixed) {
      palette = given[c];
      continue;
    }
    const std::vector<Sample> pool = f.pooled(c);
    const Cluster& cluster = f.clusters[c];
    std::vector<uint16_t> colours;
    for (int round = 0; round < 2 && !pool.empty(); ++round) {
      std::vector<std::vector<Sample>> members(round == 0 ? cluster.centres.size() : colours.size());
      for (const Sample& s : pool) {
        size_t best = 0;
        if (round == 0) {
          double best_d = std::numeric_limits<double>::max();
          for (size_t j = 0; j < cluster.centres.size(); ++j) {
            const double d = distance(cluster.centres[j], coords()[s.colour]);
            if (d < best_d) best_d = d, best = j;
          }
        } else {
          best = nearest_colour(colours, s.colour, false);
        }
        members[best].push_back(s);
      }
      colours.clear();
      for (const std::vector<Sample>& m : members)
        if (!m.empty()) colours.push_back(snapped(m));
      std::sort(colours.begin(), colours.end(), lighter_first);
      colours.erase(std::unique(colours.begin(), colours.end()), colours.end());
    }
    if (colours.empty()) colours.push_back(white);
    if (clear_0) palette.push_back(0);
    palette.insert(palette.end(), colours.begin(), colours.end());
  }
  uint64_t error = place_blocks(block_samples, clear_0, fit);
  // Then, by the exact error alone: each palette's colours snapped again
  // from the pixels its blocks now show with them, the blocks placed again;
  // kept while the error falls.
  for (int round = 0; round < exact_rounds; ++round) {
    ColourFit next = fit;
    for (size_t c = fixed; c < next.palettes.size(); ++c) {
      std::vector<uint16_t>& palette = next.palettes[c];
      const size_t first = clear_0 ? 1 : 0;
      std::vector<std::vector<Sample>> members(palette.size());
      for (size_t b = 0; b < block_samples.size(); ++b)
        if (fit.block_palette[b] == c)
          for (const Sample& s : block_samples[b]) members[nearest_colour(palette, s.colour, clear_0)].push_back(s);
      std::vector<uint16_t> colours;
      for (size_t j = first; j < palette.size(); ++j) colours.push_back(members[j].empty() ? palette[j] : snapped(members[j]));
      std::sort(colours.begin(), colours.end(), lighter_first);
      colours.erase(std::unique(colours.begin(), colours.end()), colours.end());
      palette.resize(first);
      palette.insert(palette.end(), colours.begin(), colours.end());
    }
    const uint64_t next_error = place_blocks(block_samples, clear_0, next);
    if (next_error >= error) break;
    fit = std::move(next);
    error = next_error;
  }
  return fit;
}

}  // namespace

ColourFit fit_colours(const std::vector<FitBlock>& blocks, const HardwareTarget& hardware, uint32_t max_palettes,
                      const std::vector<std::vector<uint16_t>>& given) {
  const bool clear_0 = hardware.colour_0_clear;
  const size_t k = std::max<size_t>(1, hardware.colours_per_cell());
  // Each block's distinct colours with their counts; a background shows a
  // clear pixel white, objects leave it clear (and it costs nothing).
  std::vector<std::vector<Sample>> block_samples(blocks.size());
  for (size_t b = 0; b < blocks.size(); ++b) {
    const FitBlock& block = blocks[b];
    std::vector<Sample>& samples = block_samples[b];
    for (size_t y = 0; y < block.height; ++y)
      for (size_t x = 0; x < block.width; ++x) {
        const uint16_t held = block.first[y * block.stride + x];
        if (held == 0 && clear_0) continue;
        samples.push_back({uint16_t((held & white) ^ white), 1});
      }
    merge_samples(samples);
    // Heaviest first: a candidate palette's cost passes the best one's
    // sooner, and is given up.
    std::stable_sort(samples.begin(), samples.end(), [](const Sample& a, const Sample& b) { return a.weight > b.weight; });
  }
  // More palettes than blocks would stay empty.
  const size_t fixed = given.size();
  const size_t total = std::max<size_t>({size_t(1), fixed, std::min<size_t>(max_palettes, fixed + blocks.size())});

  ColourFit fit;
  if (fixed == 0 && exact_fit(block_samples, hardware, uint32_t(total), fit)) return fit;
  return fit_once(block_samples, hardware, k, total, given);
}
