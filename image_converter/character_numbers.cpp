#include "character_numbers.hpp"

#include "mirroring.hpp"

namespace {
constexpr size_t character_bytes = 16;
}  // namespace

CharacterNumbers::CharacterNumbers(bool pairs, bool flip, std::span<const uint8_t> tileset, size_t expected,
                                   const AttributeBits& mirrors)
    : pairs_(pairs),
      flip_(flip),
      mirror_bits_{mirrors.mirrored_x, mirrors.mirrored_y, uint8_t(mirrors.mirrored_x | mirrors.mirrored_y)},
      index_(expected / (pairs ? 2 : 1) + tileset.size() / character_bytes,
                                         (pairs ? 2 : 1) * character_bytes) {
  font_.reserve((expected + tileset.size() / character_bytes + 1) * character_bytes);
  font_.assign(tileset.begin(), tileset.end() - std::ptrdiff_t(tileset.size() % character_bytes));
  // A pair starts at an even number.
  if (pairs_ && characters() % 2 == 1) font_.resize(font_.size() + character_bytes, 0);
  // A character the tileset repeats is found by its first number.
  const size_t step = pairs_ ? 2 : 1;
  for (size_t number = 0; number + step <= characters(); number += step)
    index_.find_or_add(&font_[number * character_bytes], uint32_t(number), key_at());
}

std::pair<uint32_t, uint8_t> CharacterNumbers::add(const Unit& unit) {
  size_t slot;
  const uint32_t found = index_.find(unit.data(), index_.hash(unit.data()), key_at(), slot);
  if (found != absent) return {found, 0};
  if (flip_) {
    // Top to bottom over all of its rows: of a pair, the bottom character
    // mirrored shows on top, as the hardware shows a tall object.
    const size_t rows = pairs_ ? 16 : 8;
    const Unit x = mirrored_x(unit);
    const Unit mirrors[3] = {x, mirrored_y(unit, rows), mirrored_y(x, rows)};
    for (size_t k = 0; k < 3; ++k)
      if (const uint32_t number = index_.find(mirrors[k].data(), key_at()); number != absent)
        return {number, mirror_bits_[k]};
  }
  return {append(unit.data(), slot), 0};
}
