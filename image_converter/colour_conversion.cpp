#include "colour_conversion.hpp"

#include <algorithm>
#include <array>

#include "colour15.hpp"

namespace {

// Each 8-bit component's part of a pixel as the picture holds it (its
// 15-bit colour XOR white, bit 15 set), so that a pixel costs three loads
// and two ORs.
struct HeldParts {
  std::array<uint16_t, 256> red, green, blue;
};

constexpr HeldParts held_parts = [] {
  HeldParts parts{};
  for (unsigned v = 0; v < 256; ++v) {
    const uint16_t inverse = uint16_t(31 - component5(uint8_t(v)));
    parts.red[v] = uint16_t(inverse | ColourPicture::drawn);
    parts.green[v] = uint16_t(inverse << 5);
    parts.blue[v] = uint16_t(inverse << 10);
  }
  return parts;
}();

inline uint16_t held_colour(uint8_t red, uint8_t green, uint8_t blue) {
  return uint16_t(held_parts.red[red] | held_parts.green[green] | held_parts.blue[blue]);
}

// Each component's bits stand apart in a held colour, so the parts agree
// with it everywhere when they do one component at a time.
static_assert([] {
  for (unsigned v = 0; v < 256; ++v) {
    const auto c = uint8_t(v);
    const uint16_t black = ColourPicture::held(0);
    if ((held_parts.red[v] | (black & 0x7FE0)) != ColourPicture::held(colour15(c, 0, 0))) return false;
    if ((held_parts.green[v] | (black & 0xFC1F)) != ColourPicture::held(colour15(0, c, 0))) return false;
    if ((held_parts.blue[v] | (black & 0x83FF)) != ColourPicture::held(colour15(0, 0, c))) return false;
  }
  return true;
}());

// Marks a pixel that an image leaves as it is.
constexpr uint32_t leave = 0x10000;

// What each index of an image draws: its colour as the picture holds it,
// or `leave`.
struct ColourWalk {
  ColourPicture* picture = nullptr;
  ImageRect rect;
  std::array<uint32_t, 256> draws{};
  uint64_t left_out = 0;  // pixels inside the picture that `count_left_out` marks
  bool count_left_out = false;
};

void put_indices(void* context, uint32_t row, uint32_t column, const uint8_t* indices, size_t count) {
  ColourWalk& w = *static_cast<ColourWalk*>(context);
  ColourPicture& picture = *w.picture;
  const VisibleRun run = visible_run(w.rect, picture.width, picture.height, row, column, count);
  uint16_t* line = picture.pixels.get() + size_t(run.y) * picture.width + run.x;
  for (size_t i = 0; i < run.count; ++i) {
    const uint32_t draws = w.draws[indices[i]];
    if (draws != leave)
      line[i] = uint16_t(draws);
    else
      w.left_out += w.count_left_out;
  }
}

// Draws each image as it is handed over.
class DrawInPicture : public ImageSink {
 public:
  DrawInPicture(ColourPicture& picture, ColourFindings& found) : picture_(picture), found_(found) {}
  void take_image(const SourceImage& image, ImagePixels* pixels) override {
    if (first_ && pixels) keep_own_colours(image.colours, image.clear);
    first_ = false;
    if (pixels)
      draw_indices(image, *pixels);
    else
      draw_colours(image);
  }

 private:
  void keep_own_colours(const ColourTable& table, const std::bitset<256>& clear) {
    const size_t bytes = std::min(3 * std::min<size_t>(table.entries, 256), table.size - table.size % 3);
    found_.own_colours.assign(table.rgb, table.rgb + bytes);
    found_.own_clear = clear;
  }

  // An index past the colours present is black; an image with no colour
  // table at all draws nothing, and its pixels are counted.
  void draw_indices(const SourceImage& image, ImagePixels& pixels) {
    ColourWalk walk;
    walk.picture = &picture_;
    walk.rect = image.rect;
    const ColourTable& table = image.colours;
    walk.count_left_out = table.entries == 0;
    for (size_t i = 0; i < walk.draws.size(); ++i) {
      uint16_t colour = 0;
      if (i < table.entries && 3 * i + 2 < table.size)
        colour = colour15(table.rgb[3 * i], table.rgb[3 * i + 1], table.rgb[3 * i + 2]);
      walk.draws[i] = table.entries == 0 || image.clear[i] ? leave : uint32_t(ColourPicture::held(colour));
    }
    pixels.read(put_indices, &walk);
    found_.uncoloured += walk.left_out;
  }

  // Grey, RGB or RGBA samples; alpha 0 is clear.
  void draw_colours(const SourceImage& image) {
    const int channels = image.channels;
    const size_t row_bytes = size_t(image.rect.width) * size_t(channels);
    const uint32_t top = image.rect.top, left = image.rect.left;
    if (top >= picture_.height || left >= picture_.width) return;
    const size_t rows = std::min<size_t>(image.rect.height, picture_.height - top);
    const size_t columns = std::min<size_t>(image.rect.width, picture_.width - left);
    for (size_t y = 0; y < rows; ++y) {
      const uint8_t* p = image.samples + y * row_bytes;
      uint16_t* line = picture_.pixels.get() + (top + y) * picture_.width + left;
      if (channels < 3) {
        for (size_t x = 0; x < columns; ++x, p += channels) line[x] = held_colour(p[0], p[0], p[0]);
      } else if (channels == 3) {
        for (size_t x = 0; x < columns; ++x, p += 3) line[x] = held_colour(p[0], p[1], p[2]);
      } else {
        for (size_t x = 0; x < columns; ++x, p += channels) line[x] = p[3] == 0 ? 0 : held_colour(p[0], p[1], p[2]);
      }
    }
  }

  ColourPicture& picture_;
  ColourFindings& found_;
  bool first_ = true;
};

}  // namespace

ColourPicture create_colour_picture(uint16_t width, uint16_t height) {
  ColourPicture picture;
  picture.width = width;
  picture.height = height;
  const size_t count = size_t(width) * height;
  picture.pixels.reset(static_cast<uint16_t*>(std::calloc(count ? count : 1, sizeof(uint16_t))));
  return picture;
}

ColourFindings convert_colour_images(PictureInput& input, ColourPicture& picture) {
  ColourFindings found;
  DrawInPicture sink(picture, found);
  found.input = input.read_images(sink);
  return found;
}
