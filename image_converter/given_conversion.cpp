// Grey pictures with given colours (--colours): a pixel's value is its
// colour's place in the given palette (or in each image's own colours,
// lightest first), the pixels that none is noted. Kept apart from the
// conversion that every grey run takes, which never reaches this code.
#include <algorithm>
#include <array>
#include <vector>

#include "colour15.hpp"
#include "conversion.hpp"
#include "shades.hpp"

namespace {

// ---- given colours (--colours) ----

// Each 8-bit component's 5 bits.
constexpr std::array<uint8_t, 256> five_bits = [] {
  std::array<uint8_t, 256> table{};
  for (unsigned v = 0; v < 256; ++v) table[v] = component5(uint8_t(v));
  return table;
}();

// Each 8-bit component's 5 bits, in its place in a 15-bit colour.
constexpr auto five_bits_at(unsigned shift) {
  std::array<uint16_t, 256> table{};
  for (unsigned v = 0; v < 256; ++v) table[v] = uint16_t(component5(uint8_t(v)) << shift);
  return table;
}
constexpr std::array<uint16_t, 256> red_bits = five_bits_at(0), green_bits = five_bits_at(5),
                                     blue_bits = five_bits_at(10);

// A row of samples of `Channels` each as values: each colour's value in
// `value_of` (by its 15 bits), a fully transparent pixel `clear_value`.
// True when some pixel's value is `no_shade`. Apart for each number of
// channels, so that the loop tests none of them.
template <int Channels>
bool values_of_row(const uint8_t* p, uint32_t width, const uint8_t* value_of, uint8_t clear_value, uint8_t* row) {
  bool unmatched = false;
  for (uint32_t x = 0; x < width; ++x, p += Channels) {
    uint8_t value;
    if constexpr (Channels >= 3)
      value = value_of[red_bits[p[0]] | green_bits[p[1]] | blue_bits[p[2]]];
    else
      value = value_of[five_bits[p[0]] * 0x421u];
    if constexpr (Channels == 4)
      if (p[3] == 0) value = clear_value;
    row[x] = value;
    unmatched |= value == no_shade;
  }
  return unmatched;
}

// Pixels that no given colour is, named at most.
constexpr size_t unmatched_named = 10;

void note_unmatched(ConversionFindings& found, uint32_t x, uint32_t y, const uint8_t* rgb, bool clear) {
  if (found.unmatched.size() < unmatched_named) {
    UnmatchedPixel pixel;
    pixel.x = x;
    pixel.y = y;
    std::copy(rgb, rgb + 3, pixel.rgb);
    pixel.clear = clear;
    found.unmatched.push_back(pixel);
  }
  ++found.unmatched_count;
}

// A colour's place in the given palette (its value), or `no_shade`; a clear
// pixel is the palette's `clear`, when it has one.
uint8_t place_in(const GivenPalette& palette, uint16_t colour, bool clear) {
  for (uint8_t k = 0; k < palette.count; ++k) {
    const GivenColour& given = palette.colours[k];
    if (clear ? given.clear : !given.clear && given.colour == colour) return k;
  }
  return no_shade;
}

// `lightest`: clear first when a clear pixel is used, then the distinct
// colours used, lightest first; past 4, the rest are no given colour.
GivenPalette lightest_palette(bool any_clear, std::vector<uint16_t> colours) {
  std::sort(colours.begin(), colours.end(), lighter_first);
  colours.erase(std::unique(colours.begin(), colours.end()), colours.end());
  GivenPalette palette;
  if (any_clear) palette.colours[palette.count++] = GivenColour{0, true};
  for (uint16_t colour : colours)
    if (palette.count < given_palette_room) palette.colours[palette.count++] = GivenColour{colour, false};
  return palette;
}

// An index's colour in a table: black past the bytes present.
struct TableColour {
  uint8_t rgb[3] = {0, 0, 0};
  uint16_t colour = 0;
};
TableColour table_colour(const ColourTable& table, size_t index) {
  TableColour c;
  if (index < table.entries)
    for (size_t k = 0; k < 3; ++k)
      if (3 * index + k < table.size) c.rgb[k] = table.rgb[3 * index + k];
  c.colour = colour15(c.rgb[0], c.rgb[1], c.rgb[2]);
  return c;
}

// Notes each pixel inside the picture whose index has no value.
struct UnmatchedWalk {
  const SourceImage* image = nullptr;
  uint32_t width = 0, height = 0;
  const uint8_t* values = nullptr;
  ConversionFindings* found = nullptr;
};

void note_unmatched_run(void* context, uint32_t row, uint32_t column, const uint8_t* pixels, size_t count) {
  UnmatchedWalk& w = *static_cast<UnmatchedWalk*>(context);
  const VisibleRun run = visible_run(w.image->rect, w.width, w.height, row, column, count);
  for (size_t k = 0; k < run.count; ++k)
    if (w.values[pixels[k]] == no_shade)
      note_unmatched(*w.found, run.x + uint32_t(k), run.y, table_colour(w.image->colours, pixels[k]).rgb,
                     w.image->clear[pixels[k]]);
}

class PlaceGivenColours : public ImageSink {
 public:
  PlaceGivenColours(const GivenColours& given, Picture& picture, ConversionFindings& found)
      : given_(given), picture_(picture), found_(found) {}
  void take_image(const SourceImage& image, ImagePixels* pixels) override {
    if (pixels && image.colours.entries > 0)
      place_given_indices(image, *pixels);
    else if (pixels)
      place_as_they_are(image, *pixels);
    else
      place_given_colours(image);
    found_.undrawn = walk_.undrawn;
  }

 private:
  // An image with no colour table keeps its indices.
  void place_as_they_are(const SourceImage& image, ImagePixels& pixels) {
    start_walk(walk_, picture_, image.rect);
    pixels.read(put_pixels, &walk_);
    end_walk(walk_);
  }

  // Each index's value is its colour's place in the given palette (or in
  // the image's own colours used, lightest first); the pixels that none is
  // are noted, and placed as nothing.
  void place_given_indices(const SourceImage& image, ImagePixels& pixels) {
    const ColourTable& colours = image.colours;
    GivenPalette palette;
    if (given_.kind == GivenColours::Kind::lightest) {
      std::array<uint8_t, 256> used{};
      start_walk(walk_, picture_, image.rect);
      walk_.used = used.data();
      walk_.survey_only = true;
      pixels.look_ahead(put_pixels, &walk_);
      bool any_clear = false;
      std::vector<uint16_t> used_colours;
      for (size_t i = 0; i < used.size(); ++i) {
        if (!used[i]) continue;
        if (image.clear[i])
          any_clear = true;
        else
          used_colours.push_back(table_colour(colours, i).colour);
      }
      palette = lightest_palette(any_clear, std::move(used_colours));
    } else {
      palette = given_.palettes.front();
    }
    bool any_unmatched = false;
    // Sprites: a clear index draws nothing, given colour or not.
    const bool keeps_clear = sprites() && image.clear.any();
    for (size_t i = 0; i < shades_.size(); ++i) {
      clear_[i] = uint8_t(keeps_clear && image.clear[i]);
      shades_[i] = clear_[i] ? 0 : place_in(palette, table_colour(colours, i).colour, image.clear[i]);
      any_unmatched |= i <= image.largest_index && shades_[i] == no_shade;
    }
    if (any_unmatched) {
      UnmatchedWalk unmatched{&image, picture_.width, picture_.height, shades_.data(), &found_};
      pixels.look_ahead(note_unmatched_run, &unmatched);
    }
    const uint64_t undrawn = walk_.undrawn;
    start_walk(walk_, picture_, image.rect, shades_.data());
    if (keeps_clear) walk_.clear = clear_.data();
    pixels.read(put_pixels, &walk_);
    end_walk(walk_);
    picture_.has_clear |= walk_.clear_seen;
    walk_.undrawn = undrawn;  // told as pixels that no given colour is
  }

  // A pixel's colour as given colours compare it: 15 bits, or clear.
  static TableColour sample_colour(const uint8_t* p, int channels, bool& clear) {
    TableColour c;
    clear = channels == 4 && p[3] == 0;
    for (size_t k = 0; k < 3; ++k) c.rgb[k] = channels < 3 ? p[0] : p[k];
    c.colour = colour15(c.rgb[0], c.rgb[1], c.rgb[2]);
    return c;
  }

  void place_given_colours(const SourceImage& image) {
    const uint32_t width = image.rect.width, height = image.rect.height;
    const int channels = image.channels;
    const size_t row_bytes = size_t(width) * size_t(channels);
    const size_t rows = rows_inside(image, picture_), columns = columns_inside(image, picture_);
    GivenPalette palette;
    if (given_.kind == GivenColours::Kind::lightest) {
      std::vector<bool> used(32768);
      bool any_clear = false;
      std::vector<uint16_t> used_colours;
      for (size_t y = 0; y < rows; ++y) {
        const uint8_t* p = image.samples + y * row_bytes;
        for (size_t x = 0; x < columns; ++x, p += channels) {
          bool clear = false;
          const TableColour c = sample_colour(p, channels, clear);
          if (clear) {
            any_clear = true;
          } else if (!used[c.colour]) {
            used[c.colour] = true;
            used_colours.push_back(c.colour);
          }
        }
      }
      palette = lightest_palette(any_clear, std::move(used_colours));
    } else {
      palette = given_.palettes.front();
    }
    // Sprites: a fully transparent pixel is `clear_mark` in the row, which
    // draws nothing and leaves the pixel below, given colour or not.
    const bool sprites_clear = sprites() && channels == 4;
    start_walk(walk_, picture_, image.rect, sprites_clear ? sprite_values.data() : nullptr);
    if (sprites_clear) walk_.clear = sprite_clear.data();
    // Each 15-bit colour's value, looked up: a pixel costs three loads for
    // its colour and one for its value.
    std::vector<uint8_t> value_of(32768, no_shade);
    for (uint8_t k = palette.count; k-- > 0;)
      if (!palette.colours[k].clear) value_of[palette.colours[k].colour] = k;
    const uint8_t clear_value = sprites_clear ? clear_mark : place_in(palette, 0, true);
    std::vector<uint8_t> row(width);
    for (uint32_t y = 0; y < height; ++y) {
      const uint8_t* samples = image.samples + size_t(y) * row_bytes;
      bool unmatched = false;
      switch (channels) {
        case 1: unmatched = values_of_row<1>(samples, width, value_of.data(), clear_value, row.data()); break;
        case 2: unmatched = values_of_row<2>(samples, width, value_of.data(), clear_value, row.data()); break;
        case 3: unmatched = values_of_row<3>(samples, width, value_of.data(), clear_value, row.data()); break;
        default: unmatched = values_of_row<4>(samples, width, value_of.data(), clear_value, row.data()); break;
      }
      // The pixels that no given colour is: noted, and placed as value 0.
      if (unmatched) [[unlikely]]
        for (uint32_t x = 0; x < width; ++x) {
          if (row[x] != no_shade) continue;
          const uint8_t* p = samples + size_t(x) * size_t(channels);
          bool clear = false;
          const TableColour c = sample_colour(p, channels, clear);
          if (y < rows && x < columns) note_unmatched(found_, image.rect.left + x, image.rect.top + y, c.rgb, clear);
          row[x] = 0;
        }
      put_pixels(&walk_, y, 0, row.data(), row.size());
    }
    end_walk(walk_);
    picture_.has_clear |= walk_.clear_seen;
  }

  // Sprites keep marks of the pixels drawn, so that a drawn colour 0 is
  // told from clear.
  bool sprites() const { return picture_.drawn.get() != nullptr; }

  // The values of sprites' sample rows: 0 to 3 as they are, `clear_mark`
  // clear (4 is no given colour).
  static constexpr uint8_t clear_mark = 5;
  static constexpr std::array<uint8_t, 256> sprite_values = [] {
    std::array<uint8_t, 256> v{};
    for (size_t i = 0; i < 4; ++i) v[i] = uint8_t(i);
    return v;
  }();
  static constexpr std::array<uint8_t, 256> sprite_clear = [] {
    std::array<uint8_t, 256> c{};
    c[clear_mark] = 1;
    return c;
  }();

  const GivenColours& given_;
  Picture& picture_;
  ConversionFindings& found_;
  RasterWalk walk_;
  ShadeTable shades_{};
  std::array<uint8_t, 256> clear_{};
};

}  // namespace

ConversionFindings convert_given_images(PictureInput& input, const GivenColours& given, Picture& picture) {
  ConversionFindings found;
  PlaceGivenColours sink(given, picture, found);
  found.input = input.read_images(sink);
  return found;
}
