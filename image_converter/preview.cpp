/*
 * Turns two-plane character data, from a picture's own bytes, a map with its font or sprite
 * frames, into plain rows of grey or RGB bytes, and wraps such rows as a PNG. The drawing
 * functions share one path: find the character under a pixel, read its 2-bit value with value_at,
 * then make that a grey or a palette colour. They keep no state between calls and rely on
 * character and palette numbers that lie within the data given. encode_preview must get the
 * channel count its pixels were drawn with.
 */
#include "preview.hpp"

#include <algorithm>

#include <stb_image_write.h>

#include "char_optimiser.hpp"
#include "colour15.hpp"

namespace {

// The value of pixel `bit` (0 leftmost) of a character row's two plane bytes.
inline unsigned value_at(const uint8_t* planes, unsigned bit) {
  // The first byte gives the low bit, the second the high bit: bytes 0x80 and 0xC0 make pixel 0 a
  // 3 and pixel 1 a 2.
  const unsigned mask = 0x80u >> bit;
  return ((planes[0] & mask) ? 1u : 0u) | ((planes[1] & mask) ? 2u : 0u);
}

// Callback for stb_image_write; `context` is encode_preview's vector, and appending keeps the file
// whole however many pieces it arrives in.
void append_bytes(void* context, void* data, int size) {
  auto& out = *static_cast<std::vector<uint8_t>*>(context);
  const auto* bytes = static_cast<const uint8_t*>(data);
  out.insert(out.end(), bytes, bytes + size);
}

}  // namespace

bool preview_fits(uint16_t width, uint16_t height, int channels) {
  // Worked in 64 bits so that the product cannot overflow. In grey, a width of 65528 allows 4096
  // rows: 65529 x 4096 is just under 2^28.
  return (uint64_t(width) * uint64_t(channels) + 1) * height <= (uint64_t(1) << 28);
}

std::vector<uint8_t> preview_from_picture(const Picture& picture) {
  const size_t width = picture.width, height = picture.height;
  std::vector<uint8_t> greys(width * height);
  // The bytes run down strips 8 pixels wide, 2 x height bytes a strip: at height 16, pixel x = 10,
  // y = 3 is bit 2 of the pair at 32 + 6 = 38.
  for (size_t y = 0; y < height; ++y)
    for (size_t x = 0; x < width; ++x)
      greys[y * width + x] = grey_of_value(value_at(&picture.bytes[(x / 8) * 2 * height + 2 * y], unsigned(x % 8)));
  return greys;
}

std::vector<uint8_t> preview_from_characters(const MapEntry* map, const uint8_t* font, uint16_t width,
                                             uint16_t height, uint32_t base, const uint8_t* high) {
  const size_t columns = width / 8, rows = height / 8;
  std::vector<uint8_t> greys(size_t(width) * height, grey_of_value(0));
  for (size_t y = 0; y < rows * 8; ++y) {
    for (size_t x = 0; x < columns * 8; ++x) {
      const size_t cell = (y / 8) * columns + x / 8;
      // High byte 1 and character 5 make 261 before `base` comes off. The subtraction is unsigned,
      // so a number below `base` would wrap to a huge offset.
      const size_t number = map[cell].character + (high ? size_t(high[cell]) << 8 : 0) - base;
      const uint8_t* character = font + character_size * number;
      greys[y * width + x] = grey_of_value(value_at(character + 2 * (y % 8), unsigned(x % 8)));
    }
  }
  return greys;
}

std::vector<uint8_t> preview_from_colour_characters(const MapEntry* map, const uint8_t* font, uint16_t base,
                                                    const std::vector<Palette>& palettes, uint16_t width,
                                                    uint16_t height, const HardwareTarget& hardware) {
  const AttributeBits& bits = hardware.attributes;
  const size_t columns = width / 8, rows = height / 8;
  std::vector<uint8_t> rgb(3 * size_t(width) * height, 0xFF);
  for (size_t y = 0; y < rows * 8; ++y) {
    for (size_t x = 0; x < columns * 8; ++x) {
      const MapEntry entry = map[(y / 8) * columns + x / 8];
      // `base` counts across the banks, so the bank's share is added before it is subtracted.
      const size_t number =
          size_t(entry.character) + ((entry.attributes & bits.bank) ? hardware.characters_per_bank : 0);
      const uint8_t* character = font + hardware.character_bytes() * (number - base);
      // Mirroring changes the pixel read, not the one written: mirrored, row 2 of the cell reads
      // row 5 of the character.
      const size_t row = (entry.attributes & bits.mirrored_y) ? 7 - y % 8 : y % 8;
      const unsigned bit = (entry.attributes & bits.mirrored_x) ? 7 - unsigned(x % 8) : unsigned(x % 8);
      // The masked attributes index the palettes unshifted, so the palette bits must be the
      // lowest.
      const uint16_t colour = palettes[entry.attributes & bits.palette].colours[value_at(character + 2 * row, bit)];
      uint8_t* out = &rgb[3 * (y * width + x)];
      out[0] = component8(colour & 0x1F);
      out[1] = component8((colour >> 5) & 0x1F);
      out[2] = component8((colour >> 10) & 0x1F);
    }
  }
  return rgb;
}

std::vector<uint8_t> preview_from_sprites(const Sprites& sprites, uint16_t base, uint32_t pivot_x, uint32_t pivot_y,
                                          bool tall, const std::vector<Palette>* palettes, uint16_t width,
                                          uint16_t height, const HardwareTarget& hardware) {
  const AttributeBits& bits = hardware.attributes;
  const size_t channels = palettes ? 3 : 1;
  std::vector<uint8_t> out(channels * width * height);
  // Checks of 4 x 4 pixels, white and a light grey.
  for (size_t y = 0; y < height; ++y)
    for (size_t x = 0; x < width; ++x)
      std::fill_n(&out[channels * (y * width + x)], channels, ((x / 4 + y / 4) % 2) ? 0xCC : 0xFF);
  // A tall object reads 16 rows on from its number, running into the next character of the font.
  const size_t rows = tall ? 16 : 8;
  for (const SpriteFrame& frame : sprites.frames) {
    for (const SpriteObject& object : frame.objects) {
      size_t number = object.character + ((object.attributes & bits.bank) ? hardware.characters_per_bank : 0);
      number -= base;
      const uint8_t* unit = sprites.font.data() + hardware.character_bytes() * number;
      // Signed, as an object may start left of or above the picture.
      const int64_t left = int64_t(frame.left) + int64_t(pivot_x) + object.dx;
      const int64_t top = int64_t(frame.top) + int64_t(pivot_y) + object.dy;
      for (size_t y = 0; y < rows; ++y)
        for (size_t x = 0; x < 8; ++x) {
          // A tall object flips as a whole: row 0 reads row 15, which swaps its two characters
          // too.
          const size_t row = (object.attributes & bits.mirrored_y) ? rows - 1 - y : y;
          const unsigned bit = (object.attributes & bits.mirrored_x) ? unsigned(7 - x) : unsigned(x);
          const unsigned value = value_at(unit + 2 * row, bit);
          const int64_t px = left + int64_t(x), py = top + int64_t(y);
          // Value 0 is clear and leaves the background; the bounds are tested before the casts to
          // size_t, where a negative place would wrap.
          if (value == 0 || px < 0 || py < 0 || px >= width || py >= height) continue;
          uint8_t* p = &out[channels * (size_t(py) * width + size_t(px))];
          if (!palettes) {
            *p = grey_of_value(value);
            continue;
          }
          const uint16_t c = (*palettes)[object.attributes & bits.palette].colours[value];
          p[0] = component8(c & 0x1F);
          p[1] = component8((c >> 5) & 0x1F);
          p[2] = component8((c >> 10) & 0x1F);
        }
    }
  }
  return out;
}

std::vector<uint8_t> encode_preview(const std::vector<uint8_t>& pixels, uint16_t width, uint16_t height,
                                    int channels) {
  std::vector<uint8_t> png;
  // On failure the bytes already appended are dropped, so an empty result means no PNG was made.
  if (!stbi_write_png_to_func(append_bytes, &png, width, height, channels, pixels.data(), width * channels))
    png.clear();
  return png;
}
