#include "preview.hpp"

#include <stb_image_write.h>

#include "char_optimiser.hpp"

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

bool preview_fits(uint16_t width, uint16_t height) {
  return (uint64_t(width) + 1) * height <= (uint64_t(1) << 28);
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

std::vector<uint8_t> encode_preview(const std::vector<uint8_t>& greys, uint16_t width, uint16_t height) {
  std::vector<uint8_t> png;
  if (!stbi_write_png_to_func(append_bytes, &png, width, height, 1, greys.data(), width)) png.clear();
  return png;
}
