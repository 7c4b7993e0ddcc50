#include "conversion.hpp"

#include <algorithm>
#include <array>
#include <optional>
#include <vector>

#include "shades.hpp"

namespace {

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

// Places each image as it is handed over.
class PlaceInPicture : public ImageSink {
 public:
  PlaceInPicture(bool shades_from_colours, uint8_t darkest, Picture& picture, ConversionFindings& found)
      : shades_from_colours_(shades_from_colours), darkest_(darkest), picture_(picture), found_(found) {}
  void take_image(const SourceImage& image, ImagePixels* pixels) override {
    if (pixels)
      place_indices(image, *pixels);
    else
      place_colours(image);
    found_.undrawn = walk_.undrawn;
  }

 private:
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
      // Sprites: the clear colour is no shade of the picture's.
      if (keeps_clear(image))
        for (size_t i = 0; i < used.size(); ++i) used[i] &= uint8_t(!image.clear[i]);
      size_t distinct = 0;
      shades_ = shades_from_used_colours(colours.rgb, colours.size, colours.entries, used.data(), distinct, darkest_);
      if (distinct > 4) found_.merged_colours = std::max(found_.merged_colours, distinct);
    }
    const uint64_t undrawn = walk_.undrawn;
    const uint8_t* values = shaded ? shades_.data() : nullptr;
    // Sprites: a clear index draws nothing, and leaves the pixel below.
    if (keeps_clear(image)) {
      for (size_t i = 0; i < clear_.size(); ++i) {
        clear_[i] = image.clear[i];
        with_clear_[i] = clear_[i] ? 0 : values ? values[i] : uint8_t(i);
      }
      values = with_clear_.data();
    }
    start_walk(walk_, picture_, image.rect, values);
    walk_.below_4 = !values && image.largest_index <= 3;
    if (keeps_clear(image)) walk_.clear = clear_.data();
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
    picture_.has_clear |= walk_.clear_seen;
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
      levels->rank(darkest_);
      if (levels->distinct() > 4) found_.merged_colours = std::max(found_.merged_colours, levels->distinct());
    }
    // Sprites: a fully transparent pixel is 4 in the row, which draws
    // nothing and leaves the pixel below.
    const bool sprites = picture_.drawn != nullptr;
    start_walk(walk_, picture_, image.rect, sprites ? sample_values.data() : nullptr);
    if (sprites) walk_.clear = sample_clear.data();
    const uint8_t transparent = sprites ? 4 : 0;
    std::vector<uint8_t> row(width);
    for (uint32_t y = 0; y < height; ++y) {
      const uint8_t* p = image.samples + size_t(y) * row_bytes;
      for (uint32_t x = 0; x < width; ++x, p += channels) {
        uint32_t luma = 0;
        if (!pixel_brightness(p, channels, luma))
          row[x] = transparent;
        else
          row[x] = levels ? levels->shade(luma) : nearest_shade(luma);
      }
      put_pixels(&walk_, y, 0, row.data(), row.size());
    }
    end_walk(walk_);
    picture_.has_clear |= walk_.clear_seen;
  }

  // Clear indices are kept apart only for sprites, whose objects show them.
  bool keeps_clear(const SourceImage& image) const { return picture_.drawn && image.clear.any(); }

  // The values of samples' rows for sprites: 4 is clear.
  static constexpr std::array<uint8_t, 256> sample_values = [] {
    std::array<uint8_t, 256> v{};
    for (size_t i = 0; i < 4; ++i) v[i] = uint8_t(i);
    for (size_t i = 4; i < v.size(); ++i) v[i] = 4;
    v[4] = 0;
    return v;
  }();
  static constexpr std::array<uint8_t, 256> sample_clear = [] {
    std::array<uint8_t, 256> c{};
    c[4] = 1;
    return c;
  }();

  bool shades_from_colours_;
  uint8_t darkest_;
  Picture& picture_;
  ConversionFindings& found_;
  RasterWalk walk_;
  ShadeTable shades_{};
  std::array<uint8_t, 256> kinds_{};
  std::array<uint8_t, 256> clear_{}, with_clear_{};
};

}  // namespace

ConversionFindings convert_images(PictureInput& input, bool shades_from_colours, Picture& picture,
                                  const GivenColours* given, uint8_t darkest) {
  ConversionFindings found;
  // Embedded colours are the indices as they are, whatever -c says; given
  // palettes are placed in given_conversion.cpp, away from this path.
  if (given && given->kind == GivenColours::Kind::embedded) shades_from_colours = false;
  if (given && (given->kind == GivenColours::Kind::palettes || given->kind == GivenColours::Kind::lightest))
    return convert_given_images(input, *given, picture);
  PlaceInPicture sink(shades_from_colours, darkest, picture, found);
  found.input = input.read_images(sink);
  return found;
}
