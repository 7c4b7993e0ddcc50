/*
 * Fits palettes in two stages. fit_colours sorts the blocks by mean brightness, cuts that order
 * into equal runs and pools the drawn pixels of each run; cluster then reduces each pool to one
 * palette. Clustering and nearest_colour both measure distance with fit_error, so centres are
 * formed under the same measure that later maps pixels to them. No state is kept between calls.
 */
#include "colour_fit_stub.hpp"

#include <algorithm>
#include <array>

#include "colour15.hpp"
#include "colour_conversion.hpp"

namespace {

struct Rgb {
  int32_t r = 0, g = 0, b = 0;
};

Rgb rgb_of(uint16_t c) {
  return {component8(c & 0x1F), component8((c >> 5) & 0x1F), component8((c >> 10) & 0x1F)};
}

// Clamping comes before the narrowing to uint8_t, which would otherwise wrap an out-of-range
// value.
uint16_t colour_of(int64_t r, int64_t g, int64_t b) {
  const auto c = [](int64_t v) { return uint8_t(std::clamp<int64_t>(v, 0, 255)); };
  return colour15(c(r), c(g), c(b));
}

// A weighted sample of colours reduced to at most `k` by a fixed number of
// k-means rounds, seeded by brightness quantiles.
std::vector<uint16_t> cluster(const std::vector<std::pair<uint16_t, uint32_t>>& samples, size_t k) {
  std::vector<uint16_t> distinct;
  for (const auto& s : samples) distinct.push_back(s.first);
  std::sort(distinct.begin(), distinct.end());
  distinct.erase(std::unique(distinct.begin(), distinct.end()), distinct.end());
  // Few enough colours are returned exactly, in ascending order; an empty sample list also leaves
  // here, so the code below has at least one sample.
  if (distinct.size() <= k) return distinct;
  std::vector<std::pair<uint16_t, uint32_t>> sorted = samples;
  std::sort(sorted.begin(), sorted.end(), [](const auto& a, const auto& b) {
    return colour15_brightness(a.first) != colour15_brightness(b.first)
               ? colour15_brightness(a.first) < colour15_brightness(b.first)
               : a.first < b.first;
  });
  uint64_t total = 0;
  for (const auto& s : sorted) total += s.second;
  std::vector<uint16_t> centres;
  uint64_t seen = 0;
  size_t next = 0;
  for (const auto& s : sorted) {
    seen += s.second;
    // Seed number `next` is the colour at which the running weight reaches (2 * next + 1) / (2k)
    // of the total, the middle of its share. With k = 4 and total 80 the seeds fall at weights 10,
    // 30, 50 and 70. One heavy colour can pass several marks and be pushed more than once.
    while (next < k && seen * k >= (2 * next + 1) * total / 2) {
      centres.push_back(s.first);
      ++next;
    }
  }
  while (centres.size() < k) centres.push_back(sorted.back().first);
  for (int round = 0; round < 8; ++round) {
    std::vector<std::array<int64_t, 4>> sums(k, {0, 0, 0, 0});
    for (const auto& s : samples) {
      size_t best = 0;
      for (size_t j = 1; j < k; ++j)
        if (fit_error(s.first, centres[j]) < fit_error(s.first, centres[best])) best = j;
      const Rgb c = rgb_of(s.first);
      sums[best][0] += int64_t(c.r) * s.second;
      sums[best][1] += int64_t(c.g) * s.second;
      sums[best][2] += int64_t(c.b) * s.second;
      sums[best][3] += s.second;
    }
    for (size_t j = 0; j < k; ++j)
      if (sums[j][3] > 0) {
        // Adding n / 2 rounds the mean to nearest: a sum of 10 over 4 gives 3, not 2. A centre
        // that drew no samples keeps its old colour, which also avoids dividing by zero.
        const int64_t n = sums[j][3];
        centres[j] = colour_of((sums[j][0] + n / 2) / n, (sums[j][1] + n / 2) / n, (sums[j][2] + n / 2) / n);
      }
  }
  std::sort(centres.begin(), centres.end());
  // Centres that met on one colour are merged, so the result may hold fewer than k.
  centres.erase(std::unique(centres.begin(), centres.end()), centres.end());
  return centres;
}

}  // namespace

uint32_t fit_error(uint16_t a, uint16_t b) {
  const Rgb x = rgb_of(a), y = rgb_of(b);
  const int32_t dr = x.r - y.r, dg = x.g - y.g, db = x.b - y.b;
  // Green differences weigh most and red least. With differences up to 255 the sum is at most 9 *
  // 65025 = 585225, well within int32_t.
  return uint32_t(2 * dr * dr + 4 * dg * dg + 3 * db * db);
}

uint8_t nearest_colour(const std::vector<uint16_t>& palette, uint16_t colour, bool colour_0_clear) {
  const size_t first = colour_0_clear ? 1 : 0;
  size_t best = first;
  for (size_t k = first + 1; k < palette.size(); ++k)
    if (fit_error(colour, palette[k]) < fit_error(colour, palette[best])) best = k;
  return uint8_t(best);
}

ColourFit fit_colours(const std::vector<FitBlock>& blocks, const HardwareTarget& hardware, uint32_t max_palettes,
                      const std::vector<std::vector<uint16_t>>&) {
  ColourFit fit;
  const size_t groups = std::max<uint32_t>(1, std::min<uint32_t>(max_palettes, hardware.palettes));
  const size_t per_palette = hardware.colours_per_cell();
  // Blocks grouped by their mean brightness into equal shares.
  std::vector<std::pair<uint32_t, uint32_t>> order;  // brightness, block
  for (uint32_t k = 0; k < blocks.size(); ++k) {
    const FitBlock& block = blocks[k];
    uint64_t sum = 0, n = 0;
    for (size_t y = 0; y < block.height; ++y)
      for (size_t x = 0; x < block.width; ++x) {
        const uint16_t held = block.first[y * block.stride + x];
        if (held == 0 && hardware.colour_0_clear) continue;
        // The XOR turns the held form back into a plain colour; a held 0 that was not skipped
        // becomes 0x7FFF, white.
        sum += colour15_brightness(uint16_t((held & 0x7FFF) ^ 0x7FFF));
        ++n;
      }
    // A block with no drawn pixels counts as brightness 0 and sorts among the darkest.
    order.emplace_back(n ? uint32_t(sum / n) : 0, k);
  }
  // Equal brightness falls back to the block index, which keeps the order deterministic.
  std::sort(order.begin(), order.end());
  fit.block_palette.assign(blocks.size(), 0);
  for (size_t g = 0; g < groups; ++g) {
    // Neighbouring runs share their bounds, so no block is lost or repeated: 10 blocks in 4 groups
    // split at 0, 2, 5, 7 and 10. With fewer blocks than groups some runs are empty.
    const size_t from = order.size() * g / groups, to = order.size() * (g + 1) / groups;
    std::vector<std::pair<uint16_t, uint32_t>> samples;
    for (size_t i = from; i < to; ++i) {
      const FitBlock& block = blocks[order[i].second];
      // This run's palette is pushed only after the loop, so the current size is already its
      // index.
      fit.block_palette[order[i].second] = uint32_t(fit.palettes.size());
      for (size_t y = 0; y < block.height; ++y)
        for (size_t x = 0; x < block.width; ++x) {
          const uint16_t held = block.first[y * block.stride + x];
          if (held == 0 && hardware.colour_0_clear) continue;
          samples.emplace_back(uint16_t((held & 0x7FFF) ^ 0x7FFF), 1);
        }
    }
    std::vector<uint16_t> palette = cluster(samples, per_palette);
    // A run without drawn pixels still gets one colour, white.
    if (palette.empty()) palette.push_back(0x7FFF);
    // The clear entry goes in after clustering, so it never acts as a centre, and it shifts the
    // real colours to index 1 onwards, where nearest_colour starts when colour 0 is clear.
    if (hardware.colour_0_clear) palette.insert(palette.begin(), 0);
    fit.palettes.push_back(palette);
  }
  return fit;
}
