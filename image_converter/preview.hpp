// The preview: the picture as a Game Boy shows it, under the usual palette
// (values 0 to 3 as white, light grey, dark grey, black, one grey byte a
// pixel) or, in colour mode, its palettes (3 bytes a pixel); encoded as a
// PNG file by stb_image_write.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "char_optimiser.hpp"
#include "hardware.hpp"
#include "palette_packing.hpp"
#include "sprites.hpp"
#include "picture.hpp"

/// The most pixels a preview holds: (channels x W + 1) x H, the encoder's
/// filtered rows, must stay within 2^28 bytes.
bool preview_fits(uint16_t width, uint16_t height, int channels = 1);

/// The grey of a pixel value: 255, 170, 85, 0.
constexpr uint8_t grey_of_value(unsigned value) { return uint8_t(255 - 85 * value); }

/// W x H greys, row by row, from the picture.
std::vector<uint8_t> preview_from_picture(const Picture& picture);

/// W x H greys from a map ((W / 8) x (H / 8) entries, row by row) and its
/// font, as loading both shows them; pixels past the last whole cell each
/// way, which the map does not reach, are white. Numbers start at `base`;
/// `high`, when given, holds each cell's high byte of its number.
std::vector<uint8_t> preview_from_characters(const MapEntry* map, const uint8_t* font, uint16_t width,
                                             uint16_t height, uint32_t base = 0, const uint8_t* high = nullptr);

/// W x H colours (red, green, blue bytes) from a colour map, its font (the
/// character numbered `base` first) and palettes: each 5-bit component v5
/// as (v5 << 3) | (v5 >> 2); pixels past the last whole cell are white.
std::vector<uint8_t> preview_from_colour_characters(const MapEntry* map, const uint8_t* font, uint16_t base,
                                                    const std::vector<Palette>& palettes, uint16_t width,
                                                    uint16_t height,
                                                    const HardwareTarget& hardware);

/// W x H pixels (grey, or RGB when `palettes` are given) of every frame
/// drawn from its objects over a checkered background, which shows where
/// the objects are clear; grey objects take the usual OBP0 greys.
std::vector<uint8_t> preview_from_sprites(const Sprites& sprites, uint16_t base, uint32_t pivot_x, uint32_t pivot_y,
                                          bool tall, const std::vector<Palette>* palettes, uint16_t width,
                                          uint16_t height, const HardwareTarget& hardware);

/// The pixels (1 grey or 3 colour bytes each) as an 8-bit PNG file.
std::vector<uint8_t> encode_preview(const std::vector<uint8_t>& pixels, uint16_t width, uint16_t height,
                                    int channels = 1);
