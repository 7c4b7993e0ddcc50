// The converter's PNG path on the bytes of a PNG file: header, decoding,
// the picture input, placement (with -c when bit 0 of the next to last byte
// is set; again with the sprites' marks of drawn pixels), the characters and
// the preview. Checks each placed pixel against
// one plotted alone from the picture decoded on its own, the count of
// pixels not drawn, the merged shades and the hint, and that a preview from
// the characters shows the picture. Then the whole program converts the
// file with --cgb, the colour options taken from the third byte from the
// end (cgb_check.hpp), at the same size within 128 x 128 pixels (256 x 256
// for one input in two), and its outputs or refusals are checked against
// the picture that stb_image decodes (a picture of many colour sets one
// input in eight, by bits 1-3 of the next to last byte).
// A mutated file almost never keeps its sums, which the reader checks before
// it decodes; so for three inputs in four (bits 4-5 of the last byte not
// both set) the harness first puts right every chunk's CRC and the data's
// Adler-32 (taken as its last four bytes), so that the decoding and all
// after it go on being fuzzed.
#include <algorithm>
#include <array>
#include <memory>
#include <string>
#include <vector>

#include "cgb_check.hpp"
#include "char_optimiser.hpp"
#include "conversion.hpp"
#include "fuzz_bytes.hpp"
#include "fuzz_check.hpp"
#include "options.hpp"
#include "png_reader.hpp"
#include "preview.hpp"
#include "picture.hpp"
#include "shades.hpp"

namespace {

constexpr uint64_t largest_picture = 1u << 20;  // keeps the harness's memory sane

// One pixel's two bits set alone, in a W x H picture of character columns;
// values of 4 and more and positions outside are not drawn.
void plot_alone(uint8_t* bytes, uint16_t w, uint16_t h, uint32_t column, uint32_t row, uint8_t value) {
  if (value >= 4 || column >= w || row >= h) return;
  uint8_t* byte = bytes + size_t(column / 8) * 2 * h + 2 * size_t(row);
  const uint8_t bit = uint8_t(0x80 >> (column % 8));
  if (value & 1) byte[0] |= bit;
  if (value & 2) byte[1] |= bit;
}

uint32_t read_be32(const uint8_t* p) { return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3]; }

void write_be32(uint8_t* p, uint32_t v) {
  for (int k = 0; k < 4; ++k) p[k] = uint8_t(v >> (24 - 8 * k));
}

// The sums worked out plainly, a bit and a byte at a time.
uint32_t plain_crc32(const uint8_t* p, size_t n) {
  uint32_t c = 0xFFFFFFFFu;
  for (size_t k = 0; k < n; ++k) {
    c ^= p[k];
    for (int b = 0; b < 8; ++b) c = c & 1 ? 0xEDB88320u ^ (c >> 1) : c >> 1;
  }
  return ~c;
}

uint32_t plain_adler32(const uint8_t* p, size_t n) {
  uint32_t a = 1, b = 0;
  for (size_t k = 0; k < n; ++k) {
    a = (a + p[k]) % 65521;
    b = (b + a) % 65521;
  }
  return b << 16 | a;
}

// Puts right the Adler-32 at the end of the IDAT chunks' data (when the
// data inflates) and then the CRC of every chunk up to IEND.
void put_sums_right(std::vector<uint8_t>& file) {
  std::vector<std::pair<size_t, uint32_t>> chunks;  // where each lies, its data's length
  for (size_t pos = 8; pos <= file.size() && file.size() - pos >= 12;) {
    const uint32_t length = read_be32(&file[pos]);
    if (length > file.size() - pos - 12) break;
    chunks.emplace_back(pos, length);
    if (std::equal(&file[pos + 4], &file[pos + 8], "IEND")) break;
    pos += 12 + size_t(length);
  }
  std::vector<uint8_t> stream;
  size_t last_data_end = 0;
  for (const auto& [pos, length] : chunks)
    if (std::equal(&file[pos + 4], &file[pos + 8], "IDAT")) {
      stream.insert(stream.end(), &file[pos + 8], &file[pos + 8 + length]);
      if (length >= 4) last_data_end = pos + 8 + length;
    }
  if (last_data_end != 0 && stream.size() >= 6) {
    int inflated = 0;
    char* out = stbi_zlib_decode_malloc(reinterpret_cast<const char*>(stream.data()), int(stream.size()), &inflated);
    if (out) {
      write_be32(&file[last_data_end - 4], plain_adler32(reinterpret_cast<const uint8_t*>(out), size_t(inflated)));
      STBI_FREE(out);
    }
  }
  for (const auto& [pos, length] : chunks) write_be32(&file[pos + 8 + length], plain_crc32(&file[pos + 4], 4 + size_t(length)));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* raw, size_t size) {
  std::vector<uint8_t> file(raw, raw + size);
  if (size > 0 && (raw[size - 1] & 0x30) != 0x30) put_sums_right(file);
  const uint8_t* const data = file.data();
  std::vector<uint8_t> bytes(data, data + size);
  DecodedPng png;
  if (!is_png(bytes) || read_png_header(bytes, png.header) != PngStatus::read) return 0;
  const uint32_t width = png.header.width, height = png.header.height;
  if (uint64_t(width) * height > largest_picture) return 0;
  if (decode_png(bytes, png) != PngStatus::read) return 0;
  FUZZ_CHECK(png.pixels);

  // The size as the run derives it, or a smaller one as -s could give it.
  uint16_t w = round_up_to_8(uint16_t(width)), h = round_up_to_8(uint16_t(height));
  if (size > 0 && raw[size - 1] & 1) {
    w = uint16_t(width * 3 / 4);
    h = uint16_t(height / 2 + 1);
  }
  const bool c = size > 1 && (raw[size - 2] & 1);
  std::vector<uint8_t> again(data, data + size);
  std::string refusal;
  std::unique_ptr<PictureInput> input = open_png(again, refusal);
  FUZZ_CHECK(input);
  Picture picture = create_picture(w, h);
  const ConversionFindings found = convert_images(*input, c, picture);
  input.reset();
  FUZZ_CHECK(found.input.images == 1 && !found.input.cut_short);

  // The model: each pixel's value from the decoded picture alone.
  const size_t entries = png.palette.size() / 3;
  const bool shaded = png.header.indexed && c && entries > 0;
  const auto inside = [&](uint32_t x, uint32_t y) { return x < w && y < h; };
  std::array<uint8_t, 256> used{};
  UsedBrightnesses levels;
  const auto luma_of = [&](size_t k, uint32_t& luma) {
    const uint8_t* p = &png.pixels[size_t(png.channels) * k];
    if (png.channels == 4 && p[3] == 0) return false;
    const bool grey = png.channels == 1;
    luma = brightness(p[0], p[grey ? 0 : 1], p[grey ? 0 : 2]);
    return true;
  };
  for (uint32_t y = 0; y < height; ++y)
    for (uint32_t x = 0; x < width; ++x) {
      if (!inside(x, y)) continue;
      const size_t k = size_t(y) * width + x;
      uint32_t luma = 0;
      if (png.header.indexed) used[png.pixels[k]] = 1;
      else if (luma_of(k, luma)) levels.add(luma);
    }
  levels.rank();
  size_t distinct = 0;
  ShadeTable shades{};
  if (shaded) shades = shades_from_used_colours(png.palette.data(), png.palette.size(), entries, used.data(), distinct);
  Picture alone = create_picture(w, h);
  uint64_t undrawn = 0;
  for (uint32_t y = 0; y < height; ++y) {
    for (uint32_t x = 0; x < width; ++x) {
      const size_t k = size_t(y) * width + x;
      uint8_t value = 0;
      uint32_t luma = 0;
      if (png.header.indexed) value = shaded ? shades[png.pixels[k]] : png.pixels[k];
      else if (luma_of(k, luma)) value = c ? levels.shade(luma) : nearest_shade(luma);
      if (inside(x, y) && value >= 4 && !shaded) ++undrawn;
      plot_alone(alone.bytes.get(), w, h, x, y, value);
    }
  }
  FUZZ_CHECK(std::equal(picture.bytes.get(), picture.bytes.get() + picture.size, alone.bytes.get()));
  FUZZ_CHECK(found.undrawn == undrawn);
  FUZZ_CHECK(png.header.indexed || undrawn == 0);
  const size_t merged = !c ? 0 : png.header.indexed ? (shaded ? distinct : 0) : levels.distinct();
  FUZZ_CHECK(found.merged_colours == (merged > 4 ? merged : 0));
  // The hint: colour 0 used with others, every one of them lighter.
  bool darkest = false;
  if (!c && png.header.indexed && used[0]) {
    const std::array<uint32_t, 256> luma = table_brightness(png.palette.data(), png.palette.size(), entries);
    bool other = false, lighter = true;
    for (size_t i = 1; i < entries; ++i)
      if (used[i]) {
        other = true;
        lighter &= luma[i] > luma[0];
      }
    darkest = other && lighter;
  }
  FUZZ_CHECK(found.colour_0_darkest == darkest);

  // Sprites: the same placement with marks of drawn pixels. A pixel is
  // left unmarked, and 0, only where the file leaves it clear (alpha 0, an
  // index of alpha 0) or draws no value; with nothing clear the values are
  // those above, and so are a picture of samples' drawn ones.
  {
    std::vector<uint8_t> third(data, data + size);
    std::unique_ptr<PictureInput> sprite_input = open_png(third, refusal);
    FUZZ_CHECK(sprite_input);
    Picture marked = create_picture(w, h);
    FUZZ_CHECK(add_drawn_marks(marked));
    convert_images(*sprite_input, c, marked);
    sprite_input.reset();
    if (!marked.has_clear) FUZZ_CHECK(std::equal(marked.bytes.get(), marked.bytes.get() + marked.size, picture.bytes.get()));
    bool any_clear = false;
    for (uint32_t y = 0; y < h; ++y)
      for (uint32_t x = 0; x < w; ++x) {
        bool drawn = false;
        if (x < width && y < height) {
          const size_t k = size_t(y) * width + x;
          if (png.header.indexed) {
            const uint8_t index = png.pixels[k];
            const bool clear = index < png.palette_alpha.size() && png.palette_alpha[index] == 0;
            any_clear |= clear;
            drawn = !clear && (shaded ? index < entries : index < 4);
          } else {
            drawn = !(png.channels == 4 && png.pixels[4 * k + 3] == 0);
            any_clear |= !drawn;
          }
        }
        FUZZ_CHECK(marked.drawn_at(x, y) == drawn);
        if (!drawn) FUZZ_CHECK(grey_value(marked, x, y) == 0);
        else if (!png.header.indexed) FUZZ_CHECK(grey_value(marked, x, y) == grey_value(picture, x, y));
      }
    FUZZ_CHECK(marked.has_clear == any_clear);
  }

  std::vector<MapEntry> map(map_size_for(w, h));
  std::vector<uint8_t> font(font_buffer_size);
  uint16_t font_length = 0;
  if (optimise_chars(picture.bytes.get(), w, h, map.data(), font.data(), font_length) && w % 8 == 0 && h % 8 == 0)
    FUZZ_CHECK(preview_from_characters(map.data(), font.data(), w, h) == preview_from_picture(picture));

  // The colour run.
  cgb_check::Options options = size >= 3 ? cgb_check::options_from(raw[size - 3], raw[size - 2]) : cgb_check::Options{};
  cgb_check::shrink(options, w, h);
  options.set_size = options.width != round_up_to_8(uint16_t(width)) || options.height != round_up_to_8(uint16_t(height));
  cgb_model::ColourPicture colours;
  if (!cgb_model::png_picture(std::vector<uint8_t>(data, data + size), options.width, options.height, colours)) return 0;
  const cgb_check::Cells cells = cgb_check::cells_of(colours);
  if (!cgb_check::colour_run_wanted(cells, size >= 2 ? uint8_t(raw[size - 2] >> 1 & 7) : 0)) return 0;
  static cgb_check::Runner runner;
  FUZZ_CHECK(runner.put_input("in", data, size));
  const std::string fault = cgb_check::run_and_check(runner, colours, cells, options);
  if (!fault.empty()) std::fprintf(stderr, "%s\n", fault.c_str());
  FUZZ_CHECK(fault.empty());
  return 0;
}
