/*
 * Turns colours into shades by brightness. Used colours become bits in a set, which ranking reads
 * back from the brightest down; each colour is then looked up in the ranked levels. Additions must
 * come before ranking, because lookups answer from what it last stored.
 */
#include "shades.hpp"

#include <algorithm>
#include <bit>

namespace {

// The shade of each of `distinct` (1 to 4) brightnesses, lightest first.
std::array<uint8_t, 4> rank_levels(const std::array<uint32_t, 4>& levels, size_t distinct, uint8_t darkest) {
  std::array<uint8_t, 4> shade_of_level{0, 1, 2, 3};
  if (distinct == 2) {
    shade_of_level[1] = darkest;
  } else if (distinct == 3) {
    const uint32_t to_lightest = levels[0] - levels[1];
    const uint32_t to_darkest = levels[1] - levels[2];
    // Brightnesses 255,000, 200,000 and 0 leave gaps of 55,000 and 200,000, so the middle one gets
    // 1.
    shade_of_level[1] = to_lightest <= to_darkest ? 1 : 2;
    shade_of_level[2] = 3;
  }
  return shade_of_level;
}

}  // namespace

UsedBrightnesses::UsedBrightnesses() : bits_(brightest / 64 + 1) {}

void UsedBrightnesses::rank(uint8_t darkest) {
  distinct_ = 0;
  for (uint64_t word : bits_) distinct_ += size_t(std::popcount(word));
  // Cleared before the early return, so that lookups then fall through to the nearest level.
  ranked_ = 0;
  // One brightness alone has nothing to be ranked against: it keeps its
  // nearest level, so that a black picture stays black.
  if (distinct_ > 4 || distinct_ < 2) return;
  // The inner loop needs no bound: at most four bits are set in all, so the four levels cannot
  // overflow.
  for (size_t i = bits_.size(); i-- > 0 && ranked_ < distinct_;) {
    for (uint64_t word = bits_[i]; word != 0;) {
      const int top = 63 - std::countl_zero(word);
      levels_[ranked_++] = uint32_t(i * 64 + size_t(top));
      word &= ~(uint64_t(1) << top);
    }
  }
  shades_ = rank_levels(levels_, ranked_, darkest);
}

std::array<uint32_t, 256> table_brightness(const uint8_t* rgb, size_t rgb_size, size_t entries) {
  std::array<uint32_t, 256> luma{};
  entries = std::min<size_t>(entries, luma.size());
  for (size_t i = 0; i < entries; ++i) {
    uint8_t c[3] = {0, 0, 0};
    for (size_t k = 0; k < 3; ++k)
      if (3 * i + k < rgb_size) c[k] = rgb[3 * i + k];
    luma[i] = brightness(c[0], c[1], c[2]);
  }
  return luma;
}

ShadeTable shades_from_used_colours(const uint8_t* rgb, size_t rgb_size, size_t entries, const uint8_t* used,
                                    size_t& distinct, uint8_t darkest) {
  ShadeTable shades;
  shades.fill(no_shade);
  entries = std::min<size_t>(entries, shades.size());
  const std::array<uint32_t, 256> luma = table_brightness(rgb, rgb_size, entries);
  UsedBrightnesses levels;
  for (size_t i = 0; i < entries; ++i)
    if (used[i]) levels.add(luma[i]);
  levels.rank(darkest);
  distinct = levels.distinct();
  // An unused colour skips the ranking even when its brightness equals a used one: with 100,000
  // and 0 used, 100,000 ranks as 0, but an unused entry of 100,000 gets 2.
  for (size_t i = 0; i < entries; ++i) shades[i] = used[i] ? levels.shade(luma[i]) : nearest_shade(luma[i]);
  return shades;
}
