// Distinct characters numbered in order of first appearance, after those
// of a tileset (which keep their numbers); with mirroring, a unit that
// equals one before it mirrored takes that one's number and mirror bits. A
// unit is one character, or the pair (top, bottom) of an 8 x 16 object,
// numbered by its top one, which is even.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <unordered_map>
#include <utility>
#include <vector>

class CharacterNumbers {
 public:
  /// One or two characters of 16 bytes; the second stays zero for one.
  using Unit = std::array<uint8_t, 32>;

  CharacterNumbers(bool pairs, bool flip, std::span<const uint8_t> tileset);

  /// The number of the unit's (first) character and the mirror bits
  /// (0x20 left to right, 0x40 top to bottom) that show it as `unit`; a new
  /// unit is added to the font.
  std::pair<uint32_t, uint8_t> add(const Unit& unit);

  /// The characters so far, 16 bytes each, in number order.
  std::vector<uint8_t>& font() { return font_; }
  size_t characters() const { return font_.size() / 16; }

 private:
  struct UnitHash {
    size_t operator()(const Unit& unit) const;
  };
  bool pairs_, flip_;
  std::vector<uint8_t> font_;
  std::unordered_map<Unit, uint32_t, UnitHash> numbers_;
};
