#include "preview.hpp"

#include <stb_image_write.h>

#include "char_optimiser.hpp"
#include "colour15.hpp"

namespace {

// The value of pixel `bit` (0 leftmost) of a character row's two plane bytes.
inline unsigned value_at(const uint8_t* planes, unsigned bit) {
  const unsigned mask = 0x80u >> bit;
  return ((planes[0] & mask) ? 1u : 0u) | ((planes[1] & mask) ? 2u : 0u);
}

void append_bytes(void* context, void* data, int size) {
  auto& out = *static_cast<std::vector<uint8_t>*>(context);
  const auto* bytes = static_cast<const uint8_t*>(data);
  out.insert(out.end(), bytes, bytes + size);
}

}  // namespace

bool preview_fits(uint16_t width, uint16_t height, int channels) {
  return (uint64_t(width) * uint64_t(channels) + 1) * height <= (uint64_t(1) << 28);
}

std::vector<uint8_t> preview_from_picture(const Picture& picture) {
  const size_t width = picture.width, height = picture.height;
  std::vector<uint8_t> greys(width * height);
  for (size_t y = 0; y < height; ++y)
    for (size_t x = 0; x < width; ++x)
      greys[y * width + x] = grey_of_value(value_at(&picture.bytes[(x / 8) * 2 * height + 2 * y], unsigned(x % 8)));
  return greys;
}

std::vector<uint8_t> preview_from_characters(const MapEntry* map, const uint8_t* font, uint16_t width,
                                             uint16_t height) {
  const size_t columns = width / 8, rows = height / 8;
  std::vector<uint8_t> greys(size_t(width) * height, grey_of_value(0));
  for (size_t y = 0; y < rows * 8; ++y) {
    for (size_t x = 0; x < columns * 8; ++x) {
      const uint8_t* character = font + character_size * map[(y / 8) * columns + x / 8].character;
      greys[y * width + x] = grey_of_value(value_at(character + 2 * (y % 8), unsigned(x % 8)));
    }
  }
  return greys;
}

std::vector<uint8_t> preview_from_colour_characters(const MapEntry* map, const uint8_t* font, uint16_t base,
                                                    const std::vector<Palette>& palettes, uint16_t width,
                                                    uint16_t height) {
  const size_t columns = width / 8, rows = height / 8;
  std::vector<uint8_t> rgb(3 * size_t(width) * height, 0xFF);
  for (size_t y = 0; y < rows * 8; ++y) {
    for (size_t x = 0; x < columns * 8; ++x) {
      const MapEntry entry = map[(y / 8) * columns + x / 8];
      const size_t number = size_t(entry.character) + ((entry.attributes & map_attribute::bank) ? 256 : 0);
      const uint8_t* character = font + character_size * (number - base);
      const size_t row = (entry.attributes & map_attribute::mirrored_y) ? 7 - y % 8 : y % 8;
      const unsigned bit = (entry.attributes & map_attribute::mirrored_x) ? 7 - unsigned(x % 8) : unsigned(x % 8);
      const uint16_t colour = palettes[entry.attributes & map_attribute::palette].colours[value_at(character + 2 * row, bit)];
      uint8_t* out = &rgb[3 * (y * width + x)];
      out[0] = component8(colour & 0x1F);
      out[1] = component8((colour >> 5) & 0x1F);
      out[2] = component8((colour >> 10) & 0x1F);
    }
  }
  return rgb;
}

std::vector<uint8_t> encode_preview(const std::vector<uint8_t>& pixels, uint16_t width, uint16_t height,
                                    int channels) {
  std::vector<uint8_t> png;
  if (!stbi_write_png_to_func(append_bytes, &png, width, height, channels, pixels.data(), width * channels))
    png.clear();
  return png;
}
