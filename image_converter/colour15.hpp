// Game Boy Color colours: 15 bits, red in bits 0-4, green in 5-9, blue in
// 10-14; taken from 8-bit components, and ordered by brightness.
#pragma once

#include <cstdint>

#include "shades.hpp"

/// An 8-bit component to 5 bits, rounded to the nearest: (v x 31 + 127) / 255.
constexpr uint8_t component5(uint8_t v) { return uint8_t((v * 31u + 127u) / 255u); }

/// The 8-bit component that a 5-bit one stands for: 0 to 0, 31 to 255.
constexpr uint8_t component8(uint8_t v5) { return uint8_t((v5 << 3) | (v5 >> 2)); }

/// A colour of 8-bit components in 15 bits; colours equal here are one colour.
constexpr uint16_t colour15(uint8_t red, uint8_t green, uint8_t blue) {
  return uint16_t(component5(red) | component5(green) << 5 | component5(blue) << 10);
}

/// The brightness (as grey pictures rank colours) of the 8-bit colour that a
/// 15-bit one stands for; bit 15 is not part of the colour.
constexpr uint32_t colour15_brightness(uint16_t colour) {
  return brightness(component8(colour & 0x1F), component8((colour >> 5) & 0x1F), component8((colour >> 10) & 0x1F));
}

/// True when `a` goes before `b` in a palette: lighter, or equally bright
/// and lower in value.
constexpr bool lighter_first(uint16_t a, uint16_t b) {
  const uint32_t la = colour15_brightness(a), lb = colour15_brightness(b);
  return la != lb ? la > lb : a < b;
}
