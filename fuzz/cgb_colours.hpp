// A plain model of the colour picture that --cgb converts: every pixel's
// 15-bit colour, worked out from a GIF's blocks (the tests' LZW model, the
// frames drawn over each other with their transparent index) or from a PNG
// decoded by stb_image, knowing nothing of the converter's own readers.
// Written for clarity, not speed.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "lzw_model.hpp"

#define STB_IMAGE_STATIC
#define STBI_ONLY_PNG
#define STBI_NO_STDIO
#define STBI_NO_LINEAR
#define STBI_NO_HDR
#define STB_IMAGE_IMPLEMENTATION
#include <stb_image.h>

namespace cgb_model {

constexpr uint16_t white = 0x7FFF;
constexpr uint16_t black = 0x0000;

/// One 8-bit component in 5 bits, rounded to the nearest.
inline uint16_t five_bits(uint32_t v) { return uint16_t((v * 31 + 127) / 255); }

inline uint16_t colour15(uint32_t red, uint32_t green, uint32_t blue) {
  return uint16_t(five_bits(red) | five_bits(green) << 5 | five_bits(blue) << 10);
}

/// The 8-bit component that a 5-bit one is shown as.
inline uint8_t eight_bits(uint32_t v5) { return uint8_t((v5 << 3) | (v5 >> 2)); }

/// The picture being converted: W x H colours, row by row.
struct ColourPicture {
  uint32_t width = 0, height = 0;
  std::vector<uint16_t> pixels;
  uint64_t uncoloured = 0;  // pixels inside that images with no colour table leave undrawn
  uint16_t at(uint32_t x, uint32_t y) const { return pixels[size_t(y) * width + x]; }
};

inline ColourPicture blank_picture(uint32_t width, uint32_t height) {
  ColourPicture picture;
  picture.width = width;
  picture.height = height;
  picture.pixels.assign(size_t(width) * height, white);
  return picture;
}

// ------------------------------------------------------------------ GIF

inline uint32_t le16(const std::vector<uint8_t>& b, size_t k) { return uint32_t(b[k] | b[k + 1] << 8); }

/// The colour of index `v` in a table of `present` bytes at `table`: black
/// past the bytes present (and with no table at all).
inline uint16_t table_colour(const std::vector<uint8_t>& file, size_t table, size_t present, uint32_t v) {
  if (3 * size_t(v) + 2 >= present) return black;
  const size_t k = table + 3 * size_t(v);
  return colour15(file[k], file[k + 1], file[k + 2]);
}

/// The rows of an image in the order its pixels come.
inline std::vector<uint32_t> gif_rows(uint32_t height, bool interlaced) {
  std::vector<uint32_t> rows;
  if (!interlaced) {
    for (uint32_t y = 0; y < height; ++y) rows.push_back(y);
    return rows;
  }
  for (uint32_t y = 0; y < height; y += 8) rows.push_back(y);
  for (uint32_t y = 4; y < height; y += 8) rows.push_back(y);
  for (uint32_t y = 2; y < height; y += 4) rows.push_back(y);
  for (uint32_t y = 1; y < height; y += 2) rows.push_back(y);
  return rows;
}

/// The W x H picture of a GIF file's images: each drawn in file order over
/// those before, pixels of its transparent index left as they are, white
/// where no image draws; an image with no colour table at all draws nothing. An image whose codes would pass 12 bits is not
/// decoded; the LZW tables go on from image to image.
inline ColourPicture gif_picture(const std::vector<uint8_t>& file, uint32_t width, uint32_t height) {
  ColourPicture picture = blank_picture(width, height);
  const size_t size = file.size();
  if (size < 13) return picture;
  const uint8_t screen_packed = file[10];
  const uint32_t screen_bits = (screen_packed & 7u) + 1;
  size_t pos = 13;
  size_t global = 0, global_present = 0;
  if (screen_packed & 0x80) {
    global = pos;
    global_present = std::min(size_t(3) << screen_bits, size - pos);
    pos += global_present;
  }
  auto lzw = std::make_unique<LzwModel>();
  bool transparent = false;
  uint32_t transparent_index = 0;
  while (pos < size) {
    const uint8_t block = file[pos++];
    if (block == 0x3B) break;
    if (block == 0x21) {
      if (pos >= size) break;
      const uint8_t label = file[pos++];
      if (label == 0xF9) transparent = false;  // each control block says it anew
      bool first = true;
      while (pos < size) {
        const size_t n = file[pos++];
        if (n == 0) break;
        const size_t present = std::min(n, size - pos);
        // The graphic control block: flags, delay (2 bytes), transparent index.
        if (label == 0xF9 && first) {
          transparent = present >= 4 && (file[pos] & 1);
          transparent_index = present >= 4 ? file[pos + 3] : 0;
        }
        first = false;
        pos += present;
      }
      continue;
    }
    if (block != 0x2C) continue;
    if (size - pos < 9) break;
    const uint32_t left = le16(file, pos), top = le16(file, pos + 2);
    const uint32_t w = le16(file, pos + 4), h = le16(file, pos + 6);
    const uint8_t packed = file[pos + 8];
    pos += 9;
    size_t table = global, present = global_present;
    bool has_table = (screen_packed & 0x80) != 0;
    uint32_t mask = (1u << screen_bits) - 1;
    if (packed & 0x80) {
      has_table = true;
      const uint32_t bits = (packed & 7u) + 1;
      table = pos;
      present = std::min(size_t(3) << bits, size - pos);
      pos += present;
      mask = (1u << bits) - 1;
    }
    if (pos >= size) break;
    const uint32_t m = file[pos++];
    std::vector<uint8_t> data;
    while (pos < size) {
      const size_t n = file[pos++];
      if (n == 0) break;
      const size_t got = std::min(n, size - pos);
      data.insert(data.end(), file.begin() + std::ptrdiff_t(pos), file.begin() + std::ptrdiff_t(pos + got));
      pos += got;
    }
    const bool clear_here = transparent;
    const uint32_t clear_index = transparent_index;
    transparent = false;  // the control block applies to this image alone
    if (m > 11) continue;
    const std::vector<uint8_t> pixels = lzw->decode(m, mask, data.data(), data.size());
    if (w == 0) continue;
    const std::vector<uint32_t> rows = gif_rows(h, (packed & 0x40) != 0);
    const size_t count = std::min(pixels.size(), size_t(w) * rows.size());
    for (size_t k = 0; k < count; ++k) {
      const uint64_t x = left + k % w, y = top + uint64_t(rows[k / w]);
      if (x >= width || y >= height) continue;
      if (!has_table) {  // with no colour table an image draws nothing
        ++picture.uncoloured;
        continue;
      }
      if (clear_here && pixels[k] == clear_index) continue;
      picture.pixels[size_t(y) * width + size_t(x)] = table_colour(file, table, present, pixels[k]);
    }
  }
  return picture;
}

// ------------------------------------------------------------------ PNG

inline uint32_t be32(const uint8_t* p) { return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3]; }

struct FreeStb {
  void operator()(uint8_t* p) const { stbi_image_free(p); }
};

/// The W x H picture of a PNG file, its pixel (x, y) at (x, y): a pixel of
/// alpha 0 (or an index whose tRNS alpha is 0) is white, others keep their
/// colour; an index past the palette is black; pixels past the PNG are
/// white. False when stb_image does not decode the file.
inline bool png_picture(const std::vector<uint8_t>& file, uint32_t width, uint32_t height, ColourPicture& picture) {
  picture = blank_picture(width, height);
  if (file.size() < 33 || file.size() > (1u << 30)) return false;
  const bool indexed = file[25] == 3;
  std::vector<uint8_t> bytes = file, palette, alpha;
  if (indexed) {
    // stb_image gives colours only; with every PLTE chunk made 256 greys
    // (entry i = i, i, i) and one channel asked for, a pixel is its index.
    std::vector<uint8_t> out(file.begin(), file.begin() + 8);
    size_t pos = 8;
    while (file.size() - pos >= 12) {
      const uint32_t length = be32(&file[pos]);
      if (length > file.size() - pos - 12) break;
      const uint8_t* type = &file[pos + 4];
      if (std::memcmp(type, "PLTE", 4) == 0) {
        palette.assign(file.begin() + std::ptrdiff_t(pos + 8), file.begin() + std::ptrdiff_t(pos + 8 + length));
        const uint8_t head[8] = {0, 0, 3, 0, 'P', 'L', 'T', 'E'};
        out.insert(out.end(), head, head + 8);
        for (int i = 0; i < 256; ++i) out.insert(out.end(), 3, uint8_t(i));
        out.insert(out.end(), 4, 0);
      } else {
        if (std::memcmp(type, "tRNS", 4) == 0)
          alpha.assign(file.begin() + std::ptrdiff_t(pos + 8), file.begin() + std::ptrdiff_t(pos + 8 + length));
        out.insert(out.end(), file.begin() + std::ptrdiff_t(pos), file.begin() + std::ptrdiff_t(pos + 12 + length));
      }
      pos += 12 + length;
      if (std::memcmp(type, "IEND", 4) == 0) break;
    }
    out.insert(out.end(), file.begin() + std::ptrdiff_t(pos), file.end());
    bytes.swap(out);
  }
  int w = 0, h = 0, n = 0;
  const int wanted = indexed ? 1 : 4;
  std::unique_ptr<uint8_t, FreeStb> pixels(stbi_load_from_memory(bytes.data(), int(bytes.size()), &w, &h, &n, wanted));
  if (!pixels) return false;
  const uint32_t columns = std::min<uint32_t>(uint32_t(w), width), rows = std::min<uint32_t>(uint32_t(h), height);
  for (uint32_t y = 0; y < rows; ++y)
    for (uint32_t x = 0; x < columns; ++x) {
      const uint8_t* p = pixels.get() + (size_t(y) * uint32_t(w) + x) * size_t(wanted);
      uint16_t colour = white;
      if (indexed) {
        const uint32_t v = p[0];
        const bool clear = v < alpha.size() && alpha[v] == 0;
        if (!clear) colour = 3 * v + 2 < palette.size() ? colour15(palette[3 * v], palette[3 * v + 1], palette[3 * v + 2]) : black;
      } else if (p[3] != 0) {
        colour = colour15(p[0], p[1], p[2]);
      }
      picture.pixels[size_t(y) * width + x] = colour;
    }
  return true;
}

}  // namespace cgb_model
