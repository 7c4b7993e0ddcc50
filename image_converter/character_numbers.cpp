#include "character_numbers.hpp"

#include <cstring>

#include "mirroring.hpp"

namespace {
constexpr size_t character_bytes = 16;
}  // namespace

size_t CharacterNumbers::UnitHash::operator()(const Unit& unit) const {
  uint64_t h = 0x9E3779B97F4A7C15u;
  for (size_t i = 0; i < unit.size(); i += 8) {
    uint64_t v;
    std::memcpy(&v, unit.data() + i, 8);
    h = (h ^ v) * 0xC2B2AE3D27D4EB4Fu;
  }
  return size_t(h ^ (h >> 29));
}

CharacterNumbers::CharacterNumbers(bool pairs, bool flip, std::span<const uint8_t> tileset)
    : pairs_(pairs), flip_(flip) {
  font_.assign(tileset.begin(), tileset.end() - std::ptrdiff_t(tileset.size() % character_bytes));
  // A pair starts at an even number.
  if (pairs_ && characters() % 2 == 1) font_.resize(font_.size() + character_bytes, 0);
  // A character the tileset repeats is found by its first number.
  const size_t step = pairs_ ? 2 : 1;
  for (size_t number = 0; number + step <= characters(); number += step) {
    Unit unit{};
    std::memcpy(unit.data(), &font_[number * character_bytes], step * character_bytes);
    numbers_.emplace(unit, uint32_t(number));
  }
}

std::pair<uint32_t, uint8_t> CharacterNumbers::add(const Unit& unit) {
  if (const auto found = numbers_.find(unit); found != numbers_.end()) return {found->second, 0};
  if (flip_) {
    // Top to bottom over all of its rows: of a pair, the bottom character
    // mirrored shows on top, as the hardware shows a tall object.
    const size_t rows = pairs_ ? 16 : 8;
    const Unit x = mirrored_x(unit);
    const Unit mirrors[3] = {x, mirrored_y(unit, rows), mirrored_y(x, rows)};
    constexpr uint8_t bits[3] = {0x20, 0x40, 0x60};
    for (size_t k = 0; k < 3; ++k)
      if (const auto found = numbers_.find(mirrors[k]); found != numbers_.end()) return {found->second, bits[k]};
  }
  const uint32_t number = uint32_t(characters());
  font_.insert(font_.end(), unit.begin(), unit.begin() + std::ptrdiff_t((pairs_ ? 2 : 1) * character_bytes));
  numbers_.emplace(unit, number);
  return {number, 0};
}
