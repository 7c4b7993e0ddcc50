// Fitting pictures made from the input: a colour picture of random size
// (from a few colours, so that some cells fit, with clear pixels), fitted
// in grey or colour, for backgrounds or objects, with each dithering,
// a random number of palettes and a small character budget. Checks that
// the fitted picture holds the limits (values, colours of a cell, the
// budget), that the exact conversion takes it and what its files draw (the
// preview) is the fitted picture, that clear pixels stay clear, that the
// PSNR told is the picture's, and that a picture of the shades comes back
// unchanged.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <set>
#include <vector>

#include "char_optimiser.hpp"
#include "colour15.hpp"
#include "colour_characters.hpp"
#include "colour_conversion.hpp"
#include "fit_stage.hpp"
#include "fitting.hpp"
#include "fuzz_bytes.hpp"
#include "fuzz_check.hpp"
#include "modes.hpp"
#include "picture.hpp"
#include "preview.hpp"

namespace {

constexpr uint16_t grey15(unsigned v) {
  return colour15(uint8_t(255 - 85 * v), uint8_t(255 - 85 * v), uint8_t(255 - 85 * v));
}

double luma_of(uint16_t colour) {
  for (unsigned v = 0; v < 4; ++v)
    if (colour == grey15(v)) return 255.0 - 85.0 * v;
  return brightness(component8(colour & 0x1F), component8((colour >> 5) & 0x1F), component8((colour >> 10) & 0x1F)) /
         1000.0;
}

void check_psnr(const FitOutcome& outcome, double squared_error, size_t pixels) {
  if (squared_error < 1e-9) {
    FUZZ_CHECK(outcome.exact);
    return;
  }
  FUZZ_CHECK(!outcome.exact);
  const double want = 10.0 * std::log10(255.0 * 255.0 * 3.0 * double(pixels) / squared_error);
  FUZZ_CHECK(std::fabs(outcome.psnr - want) < 0.01);
}

void check_grey(const ColourPicture& source, const FitSettings& settings, bool shades_only) {
  const uint32_t width = source.width, height = source.height;
  Picture picture = create_picture(uint16_t(width), uint16_t(height));
  const bool clear_0 = settings.hardware->colour_0_clear;
  // Objects tell a drawn white from clear by the marks.
  if (!picture.bytes || (clear_0 && !add_drawn_marks(picture))) return;
  const FitOutcome outcome = fit_grey(source, picture, settings);
  const std::vector<uint16_t>& given = settings.grey_colours;
  bool any_clear = false;
  for (size_t p = 0; p < size_t(width) * height; ++p) any_clear |= source.pixels[p] == 0;
  const uint32_t block_height = settings.tall ? 16 : 8, columns = (width + 7) / 8;
  std::vector<uint8_t> block_shades(size_t(columns) * ((height + block_height - 1) / block_height), 0);
  double error = 0;
  for (uint32_t y = 0; y < height; ++y)
    for (uint32_t x = 0; x < width; ++x) {
      const unsigned v = grey_value(picture, x, y);
      if (clear_0 && source.clear_at(x, y)) {
        FUZZ_CHECK(v == 0 && !picture.drawn_at(x, y));  // clear stays clear
        continue;
      }
      if (clear_0) FUZZ_CHECK(picture.drawn_at(x, y));
      // White is drawn only where clear is kept apart from it.
      if (clear_0 && !any_clear) FUZZ_CHECK(v != 0);
      FUZZ_CHECK(v < 2 || settings.grey_values == 0xF);
      block_shades[size_t(y / block_height) * columns + x / 8] |= uint8_t(1u << v);
      if (!given.empty() && int(v) == settings.grey_clear_value) {
        FUZZ_CHECK(source.clear_at(x, y));
        continue;
      }
      FUZZ_CHECK(given.empty() || v < given.size());
      const double d = luma_of(source.colour_at(x, y)) - (given.empty() ? 255.0 - 85.0 * v : luma_of(given[v]));
      error += 3 * d * d;
      // The shades themselves come back as they are.
      if (shades_only) FUZZ_CHECK(source.colour_at(x, y) == grey15(v));
    }
  // Objects: 3 shades each, their sets within two of 3 shades (OBP0, OBP1).
  if (clear_0) {
    constexpr uint8_t sets[4] = {0b1110, 0b0111, 0b1011, 0b1101};
    bool packed = false;
    for (uint8_t a : sets)
      for (uint8_t b : sets) {
        bool all = true;
        for (uint8_t shades : block_shades) all &= (shades & a) == shades || (shades & b) == shades;
        packed |= all;
      }
    FUZZ_CHECK(packed);
  }
  check_psnr(outcome, error, size_t(width) * height);
  if (clear_0 || settings.character_budget == 0) return;
  FUZZ_CHECK(!outcome.over_budget);
  const Characters characters = make_characters(picture, {}, settings.character_budget);
  FUZZ_CHECK(characters.status == Characters::Status::made);
  // What the map and font draw is the fitted picture.
  const std::vector<uint8_t> shown =
      preview_from_characters(characters.map.get(), characters.font.get(), uint16_t(width), uint16_t(height));
  for (uint32_t y = 0; y < height / 8 * 8; ++y)
    for (uint32_t x = 0; x < width / 8 * 8; ++x)
      FUZZ_CHECK(shown[size_t(y) * width + x] == grey_of_value(grey_value(picture, x, y)));
}

void check_colour(const ColourPicture& source, const FitSettings& settings) {
  const uint32_t width = source.width, height = source.height;
  ColourPicture fitted = create_colour_picture(uint16_t(width), uint16_t(height));
  std::copy(&source.pixels[0], &source.pixels[0] + size_t(width) * height, &fitted.pixels[0]);
  const FitOutcome outcome = fit_colour(fitted, settings);
  const bool clear_0 = settings.hardware->colour_0_clear;
  double error = 0;
  for (uint32_t y = 0; y < height; ++y)
    for (uint32_t x = 0; x < width; ++x) {
      FUZZ_CHECK(fitted.clear_at(x, y) == (clear_0 && source.clear_at(x, y)));
      if (fitted.clear_at(x, y)) continue;
      const uint16_t a = source.colour_at(x, y), b = fitted.colour_at(x, y);
      for (unsigned shift : {0u, 5u, 10u}) {
        const double d = double(component8((a >> shift) & 0x1F)) - component8((b >> shift) & 0x1F);
        error += d * d;
      }
    }
  check_psnr(outcome, error, size_t(width) * height);
  // Each cell or object within the colours a palette shows.
  const uint32_t block_height = settings.tall ? 16 : 8;
  std::set<std::set<uint16_t>> palettes;
  for (uint32_t top = 0; top < height; top += block_height)
    for (uint32_t left = 0; left < width; left += 8) {
      std::set<uint16_t> colours;
      for (uint32_t y = top; y < std::min(height, top + block_height); ++y)
        for (uint32_t x = left; x < std::min(width, left + 8); ++x)
          if (!fitted.clear_at(x, y)) colours.insert(fitted.colour_at(x, y));
      FUZZ_CHECK(colours.size() <= settings.hardware->colours_per_cell());
    }
  if (clear_0) return;
  // The exact conversion takes it, within the palettes and the budget, and
  // its files draw the fitted picture.
  std::vector<Palette> given;
  for (const std::vector<uint16_t>& colours : settings.given) {
    Palette palette;
    for (uint16_t c : colours) palette.colours[palette.count++] = c;
    given.push_back(palette);
  }
  const ColourCharacters made = make_colour_characters(
      fitted, ColourCharacterOptions{settings.max_palettes, 0, settings.flip, {}, settings.hardware}, given);
  FUZZ_CHECK(made.status == ColourCharacters::Status::made);
  // The given palettes come first, as given.
  for (size_t k = 0; k < given.size(); ++k)
    FUZZ_CHECK(std::equal(given[k].colours.begin(), given[k].colours.begin() + given[k].count,
                          made.packing.palettes[k].colours.begin()));
  if (!outcome.over_budget) FUZZ_CHECK(made.characters.font_length / 16 <= settings.character_budget);
  const std::vector<uint8_t> shown =
      preview_from_colour_characters(made.characters.map.get(), made.characters.font.get(), 0, made.packing.palettes,
                                     uint16_t(width), uint16_t(height), *settings.hardware);
  for (uint32_t y = 0; y < height / 8 * 8; ++y)
    for (uint32_t x = 0; x < width / 8 * 8; ++x) {
      const uint16_t c = fitted.colour_at(x, y);
      const uint8_t* p = &shown[3 * (size_t(y) * width + x)];
      FUZZ_CHECK(p[0] == component8(c & 0x1F) && p[1] == component8((c >> 5) & 0x1F) &&
                 p[2] == component8((c >> 10) & 0x1F));
    }
}

// The picture as an input of one RGBA image, as a PNG would hand it.
class SamplesInput : public PictureInput {
 public:
  explicit SamplesInput(const ColourPicture& picture) : width_(picture.width), height_(picture.height) {
    for (size_t p = 0; p < size_t(width_) * height_; ++p) {
      const uint16_t held = picture.pixels[p];
      const uint16_t c = uint16_t((held & 0x7FFF) ^ 0x7FFF);
      samples_.insert(samples_.end(), {component8(c & 0x1F), component8((c >> 5) & 0x1F),
                                       component8((c >> 10) & 0x1F), uint8_t(held == 0 ? 0 : 255)});
    }
  }
  const char* format_name() const override { return "png"; }
  uint16_t width() const override { return width_; }
  uint16_t height() const override { return height_; }
  InputFindings read_images(ImageSink& sink) override {
    SourceImage image;
    image.rect = ImageRect{0, 0, width_, height_};
    image.samples = samples_.data();
    image.channels = 4;
    sink.take_image(image, nullptr);
    return InputFindings{1, false};
  }

 private:
  uint16_t width_, height_;
  std::vector<uint8_t> samples_;
};

// The whole stage as a run takes it, then the mode's exact conversion: it
// must take the fitted picture (sprites too), and a picture that fits as
// it stands must come back unchanged.
void check_stage(const ColourPicture& source, const FitSettings& settings, bool sprites) {
  static std::FILE* quiet = std::fopen("/dev/null", "w");
  if (!quiet) return;
  PeltraRun run;
  run.options.picture_width = source.width;
  run.options.picture_height = source.height;
  run.options.colour = true;
  run.options.fit = true;
  run.options.dither = settings.dither;
  run.options.flip = settings.flip;
  run.options.max_palettes = uint16_t(settings.max_palettes);
  run.options.tall_objects = settings.tall;
  if (sprites) {
    run.options.frame_width = 8;
    run.options.frame_height = settings.tall ? 16 : 8;
    if (source.height % run.options.frame_height != 0 || source.width % 8 != 0) return;
  } else {
    run.options.output(Output::map).name.assign(1, 'm');  // a map asked for: the budget holds
  }
  const Mode& mode = mode_for(run.options);
  const bool fits = fits_as_it_stands(source, run.options, {}, mode);
  SamplesInput input(source);
  FUZZ_CHECK(make_fitted_picture(run, mode, input, quiet));
  if (fits) {
    FUZZ_CHECK(run.fit.exact);
    for (size_t p = 0; p < size_t(source.width) * source.height; ++p)
      FUZZ_CHECK(run.colour_picture.pixels[p] == source.pixels[p] ||
                 (run.colour_picture.pixels[p] == 0 && source.pixels[p] == ColourPicture::held(ColourPicture::white)));
  }
  const Made made = mode.make(run, quiet);
  if (sprites) {
    FUZZ_CHECK(made == Made::ready || run.sprites.status == Sprites::Status::too_many_characters);
  } else {
    FUZZ_CHECK(made != Made::refused || run.colour_characters.status == ColourCharacters::Status::too_many_characters);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Bytes in{data, size};
  const uint8_t flags = in.next();
  const bool colour = flags & 1, sprites = flags & 2, shades_only = flags & 4;
  FitSettings settings;
  settings.dither = FitDither((flags >> 3) % 3);
  settings.flip = colour && (flags & 0x20);  // grey backgrounds have no mirroring
  settings.tall = sprites && (flags & 0x40);
  settings.hardware = colour ? (sprites ? &hardware::colour_objects : &hardware::colour_background)
                             : (sprites ? &hardware::grey_objects : &hardware::grey_background);
  settings.max_palettes = 1 + in.next() % 8;
  const uint16_t width = uint16_t(1 + in.next() % 48), height = uint16_t(1 + in.next() % 48);
  settings.character_budget = sprites ? 0 : 1 + in.next() % 24;
  // A few colours, so that cells share them; the shades alone when asked.
  std::array<uint16_t, 16> colours{};
  for (size_t k = 0; k < colours.size(); ++k)
    colours[k] = shades_only ? grey15(k % 4) : uint16_t((in.next() | in.next() << 8) & 0x7FFF);
  ColourPicture picture = create_colour_picture(width, height);
  if (!picture.pixels) return 0;
  for (size_t p = 0; p < size_t(width) * height; ++p) {
    const uint8_t pick = in.next();
    // Clear (0) where a byte's top bits say so and the target has clear.
    picture.pixels[p] = (pick & 0xF0) == 0xF0 && sprites ? 0 : ColourPicture::held(colours[pick % colours.size()]);
  }
  // Given colours, from the bytes after the pixels: in colour 1 or 2
  // palettes kept as given, in grey the colours of values 0 to 3 (one of
  // them clear at times); 1 bit a pixel at times.
  const uint8_t extras = in.next();
  if (extras & 1) {
    const size_t count = 1 + in.next() % (colour ? 2 : 1);
    for (size_t k = 0; k < count && k < settings.max_palettes; ++k) {
      std::vector<uint16_t> palette;
      const size_t colours_in = 1 + in.next() % 4;
      for (size_t c = 0; c < colours_in; ++c) {
        const uint16_t value = uint16_t((in.next() | in.next() << 8) & 0x7FFF);
        palette.push_back(c == 0 && sprites ? 0 : value);
      }
      // Distinct colours, as a given palette's are where it matters.
      std::sort(palette.begin() + (sprites ? 1 : 0), palette.end());
      palette.erase(std::unique(palette.begin() + (sprites ? 1 : 0), palette.end()), palette.end());
      if (colour)
        settings.given.push_back(palette);
      else if (!sprites)
        settings.grey_colours = palette;
    }
    if (!colour && !sprites && (extras & 2) && settings.grey_colours.size() > 1) settings.grey_clear_value = 1;
  }
  if (!colour && !sprites && (extras & 4)) settings.grey_values = 0b11;
  if (!colour && !settings.grey_colours.empty()) {
    // The run refuses colours that leave nothing to draw.
    bool drawable = false;
    for (size_t k = 0; k < settings.grey_colours.size(); ++k)
      drawable |= int(k) != settings.grey_clear_value && (settings.grey_values >> k & 1);
    if (!drawable) return 0;
  }
  if (colour) {
    check_colour(picture, settings);
    // Whole cells (or objects) for the stage, whose picture sizes are the
    // rounded ones.
    if (width % 8 == 0 && height % 8 == 0 && (flags & 0x80)) check_stage(picture, settings, sprites);
  }
  else
    check_grey(picture, settings,
               shades_only && !sprites && settings.character_budget >= size_t(width / 8) * (height / 8) &&
                   settings.grey_colours.empty() && settings.grey_values == 0xF);
  return 0;
}
