#include "conversion.hpp"

#include <algorithm>
#include <array>
#include <optional>
#include <vector>

#include "colour15.hpp"
#include "shades.hpp"

namespace {

// ---- given colours (--colours) ----

// Each 8-bit component's 5 bits.
constexpr std::array<uint8_t, 256> five_bits = [] {
  std::array<uint8_t, 256> table{};
  for (unsigned v = 0; v < 256; ++v) table[v] = component5(uint8_t(v));
  return table;
}();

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

// True when some colour of the table is lighter than colour 0: only then
// can a picture that uses colour 0 have it as its darkest.
bool lighter_than_colour_0(const std::array<uint32_t, 256>& luma, size_t entries) {
  for (size_t i = 1; i < entries; ++i)
    if (luma[i] > luma[0]) return true;
  return false;
}

// What the hint watches for in the pixels' indices: colour 0, a colour
// lighter than it, and any other (as dark as colour 0 or darker).
constexpr uint8_t kind_colour_0 = 1, kind_lighter = 2, kind_other = 4;

// Sets the walk to watch the indices placed inside the picture for the
// hint, each sorted by `kinds` (filled here from the table's brightness).
// The watch stops at the first colour as dark as colour 0, which rules the
// hint out; and, where no colour is that dark, once colour 0 and a lighter
// one are seen, which make it sure.
void start_hint_watch(RasterWalk& walk, const std::array<uint32_t, 256>& luma, size_t entries,
                      std::array<uint8_t, 256>& kinds) {
  kinds.fill(0);  // indices past the table have no colour and do not count
  kinds[0] = kind_colour_0;
  bool any_as_dark = false;
  for (size_t i = 1; i < entries; ++i) {
    kinds[i] = luma[i] > luma[0] ? kind_lighter : kind_other;
    any_as_dark |= kinds[i] == kind_other;
  }
  walk.kinds = kinds.data();
  walk.seen = 0;
  walk.stop_bits = kind_other;
  walk.stop_value = any_as_dark ? 0xFF : kind_colour_0 | kind_lighter;
}

// After the image: the hint follows when colour 0 and only lighter ones
// were placed.
bool hint_follows(RasterWalk& walk) {
  walk.kinds = nullptr;
  return walk.seen == (kind_colour_0 | kind_lighter);
}

// The brightness of a pixel of `channels` samples; false for a fully
// transparent one, which is 0 whatever its colour.
inline bool pixel_brightness(const uint8_t* p, int channels, uint32_t& luma) {
  if (channels == 1) {
    luma = brightness(p[0], p[0], p[0]);
    return true;
  }
  if (channels == 4 && p[3] == 0) return false;
  luma = brightness(p[0], p[1], p[2]);
  return true;
}

// The rows and columns of an image of colours that lie inside the picture.
size_t rows_inside(const SourceImage& image, const Picture& picture) {
  return image.rect.top >= picture.height ? 0 : std::min<size_t>(image.rect.height, picture.height - image.rect.top);
}
size_t columns_inside(const SourceImage& image, const Picture& picture) {
  return image.rect.left >= picture.width ? 0 : std::min<size_t>(image.rect.width, picture.width - image.rect.left);
}

// Places each image as it is handed over.
class PlaceInPicture : public ImageSink {
 public:
  PlaceInPicture(bool shades_from_colours, Picture& picture, ConversionFindings& found, const GivenColours* given)
      : shades_from_colours_(shades_from_colours && !given), picture_(picture), found_(found), given_(given) {}
  void take_image(const SourceImage& image, ImagePixels* pixels) override {
    if (given_ && pixels && image.colours.entries > 0)
      place_given_indices(image, *pixels);
    else if (given_ && !pixels)
      place_given_colours(image);
    else if (pixels)
      place_indices(image, *pixels);
    else
      place_colours(image);
    found_.undrawn = walk_.undrawn;
  }

 private:
  // Each index's value is its colour's place in the given palette (or in
  // the image's own colours used, lightest first); the pixels that none is
  // are noted, and placed as nothing.
  void place_given_indices(const SourceImage& image, ImagePixels& pixels) {
    const ColourTable& colours = image.colours;
    GivenPalette palette;
    if (given_->kind == GivenColours::Kind::lightest) {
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
      palette = given_->palettes.front();
    }
    bool any_unmatched = false;
    for (size_t i = 0; i < shades_.size(); ++i) {
      shades_[i] = place_in(palette, table_colour(colours, i).colour, image.clear[i]);
      any_unmatched |= i <= image.largest_index && shades_[i] == no_shade;
    }
    if (any_unmatched) {
      UnmatchedWalk unmatched{&image, picture_.width, picture_.height, shades_.data(), &found_};
      pixels.look_ahead(note_unmatched_run, &unmatched);
    }
    const uint64_t undrawn = walk_.undrawn;
    start_walk(walk_, picture_, image.rect, shades_.data());
    pixels.read(put_pixels, &walk_);
    end_walk(walk_);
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
    if (given_->kind == GivenColours::Kind::lightest) {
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
      palette = given_->palettes.front();
    }
    start_walk(walk_, picture_, image.rect);
    // Each 15-bit colour's value, looked up: a pixel costs three loads for
    // its colour and one for its value.
    std::vector<uint8_t> value_of(32768, no_shade);
    for (uint8_t k = palette.count; k-- > 0;)
      if (!palette.colours[k].clear) value_of[palette.colours[k].colour] = k;
    const uint8_t clear_value = place_in(palette, 0, true);
    std::vector<uint8_t> row(width);
    for (uint32_t y = 0; y < height; ++y) {
      const uint8_t* p = image.samples + size_t(y) * row_bytes;
      for (uint32_t x = 0; x < width; ++x, p += channels) {
        const bool clear = channels == 4 && p[3] == 0;
        const uint8_t* rgb = channels < 3 ? nullptr : p;
        const uint16_t colour = rgb ? uint16_t(five_bits[rgb[0]] | five_bits[rgb[1]] << 5 | five_bits[rgb[2]] << 10)
                                    : uint16_t(five_bits[p[0]] * 0x421u);
        uint8_t value = clear ? clear_value : value_of[colour];
        if (value == no_shade) {
          bool is_clear = false;
          const TableColour c = sample_colour(p, channels, is_clear);
          if (y < rows && x < columns) note_unmatched(found_, image.rect.left + x, image.rect.top + y, c.rgb, clear);
          value = 0;
        }
        row[x] = value;
      }
      put_pixels(&walk_, y, 0, row.data(), row.size());
    }
    end_walk(walk_);
  }

  void place_indices(const SourceImage& image, ImagePixels& pixels) {
    const ColourTable& colours = image.colours;
    // With -c each image's own table gives its shades, ranked from the
    // colours that its pixels use inside the picture, which a first look
    // finds. An image with no table at all keeps its indices.
    const bool shaded = shades_from_colours_ && colours.entries > 0;
    if (shaded) {
      std::array<uint8_t, 256> used{};
      start_walk(walk_, picture_, image.rect);
      walk_.used = used.data();
      walk_.survey_only = true;
      pixels.look_ahead(put_pixels, &walk_);
      size_t distinct = 0;
      shades_ = shades_from_used_colours(colours.rgb, colours.size, colours.entries, used.data(), distinct);
      if (distinct > 4) found_.merged_colours = std::max(found_.merged_colours, distinct);
    }
    const uint64_t undrawn = walk_.undrawn;
    start_walk(walk_, picture_, image.rect, shaded ? shades_.data() : nullptr);
    walk_.below_4 = !shaded && image.largest_index <= 3;
    // Without -c the colours that the pixels use are watched only where the
    // hint can follow from them, and only until they decide it.
    bool watch = !shades_from_colours_ && !found_.colour_0_darkest && colours.entries > 0;
    std::array<uint32_t, 256> luma{};
    const size_t entries = std::min<size_t>(colours.entries, luma.size());
    if (watch) {
      luma = table_brightness(colours.rgb, colours.size, entries);
      watch = lighter_than_colour_0(luma, entries);
    }
    if (watch) start_hint_watch(walk_, luma, entries, kinds_);
    pixels.read(put_pixels, &walk_);
    end_walk(walk_);
    if (watch) found_.colour_0_darkest = hint_follows(walk_);
    // Values above 3 are told for images whose indices are kept.
    if (shaded) walk_.undrawn = undrawn;
  }

  // Colours are shades of their brightness: with -c ranked from the
  // brightnesses used inside the picture, else each the nearest level.
  void place_colours(const SourceImage& image) {
    const uint32_t width = image.rect.width, height = image.rect.height;
    const int channels = image.channels;
    const size_t row_bytes = size_t(width) * size_t(channels);
    std::optional<UsedBrightnesses> levels;
    if (shades_from_colours_) {
      levels.emplace();
      const size_t rows = rows_inside(image, picture_), columns = columns_inside(image, picture_);
      for (size_t y = 0; y < rows; ++y) {
        const uint8_t* p = image.samples + y * row_bytes;
        for (size_t x = 0; x < columns; ++x, p += channels) {
          uint32_t luma = 0;
          if (pixel_brightness(p, channels, luma)) levels->add(luma);
        }
      }
      levels->rank();
      if (levels->distinct() > 4) found_.merged_colours = std::max(found_.merged_colours, levels->distinct());
    }
    start_walk(walk_, picture_, image.rect);
    std::vector<uint8_t> row(width);
    for (uint32_t y = 0; y < height; ++y) {
      const uint8_t* p = image.samples + size_t(y) * row_bytes;
      for (uint32_t x = 0; x < width; ++x, p += channels) {
        uint32_t luma = 0;
        if (!pixel_brightness(p, channels, luma))
          row[x] = 0;
        else
          row[x] = levels ? levels->shade(luma) : nearest_shade(luma);
      }
      put_pixels(&walk_, y, 0, row.data(), row.size());
    }
    end_walk(walk_);
  }

  bool shades_from_colours_;
  Picture& picture_;
  ConversionFindings& found_;
  const GivenColours* given_;
  RasterWalk walk_;
  ShadeTable shades_{};
  std::array<uint8_t, 256> kinds_{};
};

}  // namespace

ConversionFindings convert_images(PictureInput& input, bool shades_from_colours, Picture& picture,
                                  const GivenColours* given) {
  ConversionFindings found;
  // Embedded colours are the indices as they are, whatever -c says.
  if (given && given->kind == GivenColours::Kind::embedded) shades_from_colours = false;
  if (given && given->kind != GivenColours::Kind::palettes && given->kind != GivenColours::Kind::lightest)
    given = nullptr;
  PlaceInPicture sink(shades_from_colours, picture, found, given);
  found.input = input.read_images(sink);
  return found;
}
