// Game Boy shades (0 lightest to 3 darkest) from the colours of a picture's
// colour table or pixels, by brightness.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

/// A pixel value for each colour index; 4 marks an index with no colour
/// (not drawn).
using ShadeTable = std::array<uint8_t, 256>;

constexpr uint8_t no_shade = 4;

/// Rec. 601 luma scaled by 1,000: 299 R + 587 G + 114 B, 0 to 255,000.
constexpr uint32_t brightness(uint8_t red, uint8_t green, uint8_t blue) {
  return 299u * red + 587u * green + 114u * blue;
}

constexpr uint32_t brightest = brightness(255, 255, 255);

/// The nearest of the four levels 0, 85, 170 and 255 of brightness, as a
/// shade: 0 for the lightest level, 3 for black. Halfway goes lighter.
constexpr uint8_t nearest_shade(uint32_t luma) {
  return uint8_t(3 - (luma + 42'500) / 85'000);
}

/// The brightnesses that a picture's pixels use, and the shade of each:
/// 2 to 4 distinct ones are ranked, the lightest 0 and the darkest 3 (two
/// of them: 0 and 3; three: the middle one 1 or 2, whichever its
/// brightness is nearer, 1 when halfway); one alone, or more than 4, each
/// go to the nearest level. Memory stays the same whatever the picture: one bit for
/// each of the 255,001 brightnesses.
class UsedBrightnesses {
 public:
  UsedBrightnesses();
  void add(uint32_t luma) { bits_[luma / 64] |= uint64_t(1) << (luma % 64); }
  /// Ranks what was added; `shade` holds from then on. Two brightnesses
  /// rank as 0 and `darkest` (3; 1 for characters of 1 bit a pixel).
  void rank(uint8_t darkest = 3);
  /// Distinct brightnesses added (counted by `rank`).
  size_t distinct() const { return distinct_; }
  /// The shade of `luma` (one that was added, for the ranking to apply).
  uint8_t shade(uint32_t luma) const {
    for (size_t k = 0; k < ranked_; ++k)
      if (levels_[k] == luma) return shades_[k];
    return nearest_shade(luma);
  }

 private:
  std::vector<uint64_t> bits_;
  size_t distinct_ = 0;
  size_t ranked_ = 0;  // levels below are ranked: 0 when more than 4 are used
  std::array<uint32_t, 4> levels_{};  // lightest first
  std::array<uint8_t, 4> shades_{};
};

/// Shades for a colour table of `entries` colours, `rgb` holding 3 bytes a
/// colour (`rgb_size` of them present; missing bytes count as 0), ranking
/// only the colours whose indices `used` flags (256 of them): those that
/// pixels use, as `UsedBrightnesses` ranks them (equal brightness, equal
/// shade); the others each get their nearest level. `distinct` receives
/// the number of distinct brightnesses used. Indices from `entries` on get
/// `no_shade`.
ShadeTable shades_from_used_colours(const uint8_t* rgb, size_t rgb_size, size_t entries, const uint8_t* used,
                                    size_t& distinct, uint8_t darkest = 3);

/// The brightness of each colour of a table, as `shades_from_used_colours`
/// reads it.
std::array<uint32_t, 256> table_brightness(const uint8_t* rgb, size_t rgb_size, size_t entries);
