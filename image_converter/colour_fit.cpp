// Palettes for any picture. Each block's pixels are counted as distinct
// colours with weights; palettes are then clustered over the blocks and
// colours within the palettes alternately, as k-means does: each block goes
// to the palette that costs it least, and each palette's colours are the
// weighted k-means of its blocks' pixels. Palettes are added one at a time
// by splitting the costliest: its worst block seeds a new one. Colours are
// then snapped to the best 15-bit values and the blocks placed once more by
// the exact error, so the result is what nearest_colour shows.
//
// The error: squared distance in a space of six axes, the colour's 8-bit
// red, green and blue beside its Oklab lightness and opponent axes, each
// scaled. Distance in RGB is what PSNR measures; Oklab is what the eye (and
// CIEDE2000) sees, so that hues and dark shades are not traded for small
// RGB gains. Being one Euclidean space, the mean of a cluster is still its
// best centre.
//
// Deterministic: integer coordinates from a fixed table, doubles only added,
// multiplied and divided, no clock or addresses; ties go to the lower index.
#include "colour_fit.hpp"

#include <algorithm>
#include <array>
#include <limits>

#include "colour15.hpp"
#include "palette_packing.hpp"

namespace {
// Rounds of the alternation: after each palette is added, at the end, and
// of k-means within a palette each time.
constexpr int split_rounds = 3, final_rounds = 20, colour_rounds = 4;

constexpr uint16_t white = 0x7FFF;
constexpr size_t dims = 6;
using Coords = std::array<int32_t, dims>;
using Point = std::array<double, dims>;

// Units of an axis: an 8-bit RGB step is `rgb_unit`; Oklab's lightness
// and opponent axes (about 0 to 1) are scaled so that their weight beside
// RGB is what both measures of quality favour.
constexpr double rgb_unit = 8.0;
constexpr double lab_scale = 8.0 * 255.0 * 0.75;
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

// A cube root: x brought into [1/8, 1] by exact steps of 8, then Newton's
// steps from a straight-line guess until they stop changing it.
double cube_root(double x) {
  if (x <= 0) return 0;
  double scale = 1;
  while (x < 0.125) x *= 8, scale *= 0.5;
  while (x > 1) x *= 0.125, scale *= 2;
  double y = 0.5 + 0.5 * x;
  for (int i = 0; i < 40; ++i) {
    const double next = (2 * y + x / (y * y)) / 3;
    if (next == y) break;
    y = next;
  }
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
  for (size_t d = 0; d < dims; ++d) p[d] = c[d];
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

/// A palette while it is fitted: its centres (drawn colours only), and
/// whether it was given and so never changes.
struct Cluster {
  std::vector<Point> centres;
  bool fixed = false;
};

/// Weighted k-means of `samples` into at most `k` centres, started from
/// `centres` (topped up by the worst-served sample while short).
std::vector<Point> lloyd(const std::vector<Sample>& samples, std::vector<Point> centres, size_t k, int rounds) {
  if (samples.size() <= k) {
    centres.clear();
    for (const Sample& s : samples) centres.push_back(point_of(s.colour));
    return centres;
  }
  std::vector<uint32_t> owner(samples.size());
  std::vector<Point> points(samples.size());
  for (size_t i = 0; i < samples.size(); ++i) points[i] = point_of(samples[i].colour);
  const auto distance = [](const Point& x, const Point& y) {
    double d = 0;
    for (size_t a = 0; a < dims; ++a) d += (x[a] - y[a]) * (x[a] - y[a]);
    return d;
  };
  for (int round = 0; round <= rounds; ++round) {
    // Top up: the sample farthest (by weight) from every centre seeds one.
    while (centres.size() < k) {
      size_t worst = 0;
      double worst_cost = -1;
      for (size_t i = 0; i < samples.size(); ++i) {
        double d = std::numeric_limits<double>::max();
        for (const Point& p : centres) d = std::min(d, distance(p, points[i]));
        if (centres.empty()) d = 1;
        const double cost = d * samples[i].weight;
        if (cost > worst_cost) worst_cost = cost, worst = i;
      }
      if (worst_cost == 0 && !centres.empty()) break;
      centres.push_back(point_of(samples[worst].colour));
    }
    if (round == rounds) break;
    bool moved = false;
    for (size_t i = 0; i < samples.size(); ++i) {
      const Point& c = points[i];
      uint32_t best = 0;
      double best_d = std::numeric_limits<double>::max();
      for (uint32_t j = 0; j < centres.size(); ++j) {
        const double d = distance(centres[j], c);
        if (d < best_d) best_d = d, best = j;
      }
      if (round == 0 || owner[i] != best) moved = true;
      owner[i] = best;
    }
    if (!moved) break;
    std::vector<Point> sums(centres.size(), Point{});
    std::vector<double> weights(centres.size(), 0);
    for (size_t i = 0; i < samples.size(); ++i) {
      const Point& c = points[i];
      for (size_t d = 0; d < dims; ++d) sums[owner[i]][d] += c[d] * samples[i].weight;
      weights[owner[i]] += samples[i].weight;
    }
    std::vector<Point> next;
    for (size_t j = 0; j < centres.size(); ++j) {
      if (weights[j] == 0) continue;  // emptied: topped up again next round
      Point p;
      for (size_t d = 0; d < dims; ++d) p[d] = sums[j][d] / weights[j];
      next.push_back(p);
    }
    centres = next;
  }
  return centres;
}

/// The 15-bit colour nearest to the members' weighted error: searched in a
/// cube of 5-bit steps around their mean RGB.
uint16_t snapped(const std::vector<Sample>& members) {
  double r = 0, g = 0, b = 0, w = 0;
  for (const Sample& s : members) {
    r += double(s.colour & 0x1F) * s.weight;
    g += double((s.colour >> 5) & 0x1F) * s.weight;
    b += double((s.colour >> 10) & 0x1F) * s.weight;
    w += s.weight;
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
        uint64_t cost = 0;
        for (const Sample& s : members) cost += uint64_t(fit_error(c, s.colour)) * s.weight;
        if (cost < best_cost) best_cost = cost, best = c;
      }
  return best;
}

struct Fitter {
  const HardwareTarget& hardware;
  size_t k;                         // drawn colours a palette holds
  std::vector<Sample> samples;      // every block's distinct colours, block after block
  std::vector<size_t> block_start;  // a block's first sample; one more at the end
  std::vector<Cluster> clusters;
  std::vector<uint32_t> owner;  // each block's cluster

  size_t blocks() const { return block_start.size() - 1; }

  std::vector<Point> points;         // each sample's coordinates
  std::vector<uint32_t> pool_weight;  // a colour's weight while a pool is gathered, else 0

  /// A block's cost under `c`; past `bound`, some value past it.
  double block_cost(size_t b, const Cluster& c, double bound = std::numeric_limits<double>::max()) const {
    double sum = 0;
    for (size_t i = block_start[b]; i < block_start[b + 1] && sum <= bound; ++i) {
      double best = std::numeric_limits<double>::max();
      for (const Point& p : c.centres) {
        double d = 0;
        for (size_t a = 0; a < dims; ++a) {
          const double e = p[a] - points[i][a];
          d += e * e;
        }
        best = std::min(best, d);
      }
      sum += best * samples[i].weight;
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
      for (size_t i = block_start[b]; i < block_start[b + 1]; ++i) {
        if (pool_weight[samples[i].colour] == 0) pool.push_back({samples[i].colour, 0});
        pool_weight[samples[i].colour] += samples[i].weight;
      }
    }
    for (Sample& s : pool) s.weight = pool_weight[s.colour], pool_weight[s.colour] = 0;
    return pool;
  }

  void refit(uint32_t cluster, int rounds) {
    if (clusters[cluster].fixed) return;
    const std::vector<Sample> pool = pooled(cluster);
    if (pool.empty()) return;
    clusters[cluster].centres = lloyd(pool, clusters[cluster].centres, k, rounds);
  }

  /// Each block to its cheapest cluster; true when one moved.
  bool assign() {
    bool moved = false;
    for (size_t b = 0; b < blocks(); ++b) {
      uint32_t best = owner[b];
      double best_cost = block_cost(b, clusters[best]);
      for (uint32_t c = 0; c < clusters.size(); ++c) {
        if (c == owner[b] || clusters[c].centres.empty()) continue;
        const double cost = block_cost(b, clusters[c], best_cost);
        if (cost < best_cost || (cost == best_cost && c < best)) best_cost = cost, best = c;
      }
      if (best != owner[b]) owner[b] = best, moved = true;
    }
    return moved;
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

uint32_t fit_error(uint16_t a, uint16_t b) {
  const Coords& x = coords()[a & 0x7FFF];
  const Coords& y = coords()[b & 0x7FFF];
  uint32_t sum = 0;
  for (size_t d = 0; d < dims; ++d) {
    const int32_t e = x[d] - y[d];
    sum += uint32_t(e * e);
  }
  return sum;
}

uint8_t nearest_colour(const std::vector<uint16_t>& palette, uint16_t colour, bool colour_0_clear) {
  const size_t first = colour_0_clear && palette.size() > 1 ? 1 : 0;
  size_t best = first;
  uint32_t best_error = std::numeric_limits<uint32_t>::max();
  for (size_t k = first; k < palette.size(); ++k) {
    const uint32_t e = fit_error(colour, palette[k]);
    if (e < best_error) best_error = e, best = k;
  }
  return uint8_t(best);
}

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
  }
  // More palettes than blocks would stay empty.
  const size_t fixed = given.size();
  const size_t total = std::max<size_t>({size_t(1), fixed, std::min<size_t>(max_palettes, fixed + blocks.size())});

  ColourFit fit;
  if (fixed == 0 && exact_fit(block_samples, hardware, uint32_t(total), fit)) return fit;

  Fitter f{hardware, k, {}, {0}, {}, {}, {}, {}};
  for (const std::vector<Sample>& samples : block_samples) {
    f.samples.insert(f.samples.end(), samples.begin(), samples.end());
    f.block_start.push_back(f.samples.size());
  }
  for (const Sample& s : f.samples) f.points.push_back(point_of(s.colour));
  for (const std::vector<uint16_t>& palette : given) {
    Cluster c;
    c.fixed = true;
    for (size_t i = clear_0 ? 1 : 0; i < palette.size(); ++i) c.centres.push_back(point_of(palette[i]));
    f.clusters.push_back(c);
  }
  f.owner.assign(blocks.size(), 0);
  if (fixed > 0) f.assign();
  if (total > fixed) {
    // The first fitted palette: every block the given ones serve worst
    // (all of them when none is given).
    std::vector<double> cost(blocks.size(), 0);
    for (size_t b = 0; b < blocks.size(); ++b) cost[b] = fixed ? f.block_cost(b, f.clusters[f.owner[b]]) : 0;
    f.clusters.push_back(Cluster{});
    const uint32_t first = uint32_t(fixed);
    if (fixed == 0) {
      std::fill(f.owner.begin(), f.owner.end(), first);
    } else {
      // Seeded by the worst-served block.
      const size_t worst = size_t(std::max_element(cost.begin(), cost.end()) - cost.begin());
      if (!blocks.empty()) f.owner[worst] = first;
    }
    f.refit(first, 8);
    f.assign();
    f.alternate(split_rounds);
    // The rest one at a time: the costliest fitted palette's worst block
    // seeds the next.
    while (f.clusters.size() < total) {
      std::vector<double> palette_cost(f.clusters.size(), 0);
      for (size_t b = 0; b < blocks.size(); ++b) {
        cost[b] = f.block_cost(b, f.clusters[f.owner[b]]);
        palette_cost[f.owner[b]] += cost[b];
      }
      size_t worst = blocks.size();
      for (size_t b = 0; b < blocks.size(); ++b)
        if (worst == blocks.size() || cost[b] > cost[worst]) worst = b;
      if (worst == blocks.size() || cost[worst] == 0) break;
      const uint32_t next = uint32_t(f.clusters.size());
      f.clusters.push_back(Cluster{});
      {
        // The costliest fitted palette split in two by its blocks' mean colours.
        uint32_t w = uint32_t(fixed);
        for (uint32_t c = uint32_t(fixed); c < next; ++c)
          if (palette_cost[c] > palette_cost[w]) w = c;
        std::vector<size_t> members;
        for (size_t b = 0; b < blocks.size(); ++b)
          if (f.owner[b] == w) members.push_back(b);
        std::vector<Point> mean(members.size(), Point{});
        std::vector<double> weight(members.size(), 0);
        for (size_t m = 0; m < members.size(); ++m) {
          const size_t b = members[m];
          for (size_t i = f.block_start[b]; i < f.block_start[b + 1]; ++i) {
            for (size_t a = 0; a < dims; ++a) mean[m][a] += f.points[i][a] * f.samples[i].weight;
            weight[m] += f.samples[i].weight;
          }
          if (weight[m] > 0)
            for (size_t a = 0; a < dims; ++a) mean[m][a] /= weight[m];
        }
        const auto dist = [](const Point& x, const Point& y) {
          double d = 0;
          for (size_t a = 0; a < dims; ++a) d += (x[a] - y[a]) * (x[a] - y[a]);
          return d;
        };
        size_t ia = 0;
        for (size_t m = 0; m < members.size(); ++m)
          if (cost[members[m]] > cost[members[ia]]) ia = m;
        size_t ib = ia;
        for (size_t m = 0; m < members.size(); ++m)
          if (dist(mean[m], mean[ia]) > dist(mean[ib], mean[ia])) ib = m;
        if (members.size() < 2 || ib == ia) {
          f.owner[worst] = next;
        } else {
          Point ca = mean[ia], cb = mean[ib];
          std::vector<bool> to_b(members.size(), false);
          for (int round = 0; round < 8; ++round) {
            Point sa{}, sb{};
            double wa = 0, wb = 0;
            for (size_t m = 0; m < members.size(); ++m) {
              to_b[m] = dist(mean[m], cb) < dist(mean[m], ca);
              Point& sum = to_b[m] ? sb : sa;
              for (size_t a = 0; a < dims; ++a) sum[a] += mean[m][a] * weight[m];
              (to_b[m] ? wb : wa) += weight[m];
            }
            if (wa == 0 || wb == 0) break;
            for (size_t a = 0; a < dims; ++a) ca[a] = sa[a] / wa, cb[a] = sb[a] / wb;
          }
          for (size_t m = 0; m < members.size(); ++m)
            if (to_b[m]) f.owner[members[m]] = next;
          f.clusters[w].centres.clear();
          f.refit(w, 8);
        }
      }
      f.refit(next, 8);
      f.assign();
      f.alternate(split_rounds);
    }
    f.alternate(final_rounds);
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
  // Each block to the palette that shows it best by the exact error.
  fit.block_palette.assign(blocks.size(), 0);
  for (size_t b = 0; b < blocks.size(); ++b) {
    uint64_t best_cost = std::numeric_limits<uint64_t>::max();
    for (uint32_t c = 0; c < fit.palettes.size(); ++c) {
      uint64_t cost = 0;
      for (const Sample& s : block_samples[b]) {
        const std::vector<uint16_t>& palette = fit.palettes[c];
        cost += uint64_t(fit_error(s.colour, palette[nearest_colour(palette, s.colour, clear_0)])) * s.weight;
      }
      if (cost < best_cost) best_cost = cost, fit.block_palette[b] = c;
    }
  }
  return fit;
}
