// The converter's pipeline on the bytes of a GIF file: header, blocks,
// decoding, placement (with -c when bit 5 of the last byte is set; again
// with the sprites' marks of drawn pixels) and the characters. Checks that the font holds distinct characters and that every
// map entry names the character its cell holds.
// The picture is kept small by default (work grows with it); an input whose
// last byte has bits 1-4 all set (one in 16) may have a large one.
// Then, when bits 6-7 of the last byte are clear, the whole program
// converts the file with --cgb, the colour options taken from the third
// byte from the end (cgb_check.hpp), at the same size within 128 x 128
// pixels (256 x 256 for one input in two), and its outputs or refusals are
// checked against the colour picture that the GIF's frames make (a picture
// of many colour sets one input in eight, by bits 1-3 of the next to last
// byte). The characters are numbered again as the fourth byte from the
// end chooses (the options of characters in place).
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "cgb_check.hpp"
#include "char_optimiser.hpp"
#include "character_depth.hpp"
#include "conversion.hpp"
#include "fuzz_check.hpp"
#include "gif_reader.hpp"
#include "options.hpp"
#include "picture.hpp"

namespace {

constexpr size_t small_picture = 1u << 14;  // 256 x 256 pixels
constexpr size_t large_picture = 1u << 18;  // 1,024 x 1,024

// The same picture's characters numbered in place, as the fourth byte from
// the end chooses: row by row (bit 0), every cell kept (bit 1), 2 bytes a
// map entry (bit 2), a base (bits 3-7, times 8), 1 bit a pixel (bit 6 of
// the base). Every cell's number names its character; numbers come in
// order of first appearance in the cells' order, each cell a new one when
// kept; the one-plane font holds each character's low plane, and a cell
// using a value above 1 is told exactly when there is one.
void check_in_place(const Picture& picture, uint8_t choice) {
  CellNumbering numbering;
  numbering.rows_first = choice & 1;
  numbering.keep_duplicates = choice & 2;
  numbering.two_byte_numbers = choice & 4;
  numbering.base = uint32_t(choice >> 3) * 8u;
  const size_t columns = picture.width / 8, rows = picture.height / 8;
  const size_t room = (numbering.two_byte_numbers ? 65536 : 256) - numbering.base;
  const Characters characters = make_characters(picture, {}, room, numbering);
  FUZZ_CHECK(characters.status != Characters::Status::no_memory);
  if (characters.status != Characters::Status::made) {
    FUZZ_CHECK(characters.distinct > room);
    return;
  }
  const size_t chars = characters.font_length / 16;
  const uint8_t* font = characters.font.get();
  uint32_t next = 0;  // the number a new character takes
  const size_t outer = numbering.rows_first ? rows : columns, inner = numbering.rows_first ? columns : rows;
  for (size_t a = 0; a < outer; ++a)
    for (size_t b = 0; b < inner; ++b) {
      const size_t i = numbering.rows_first ? b : a, j = numbering.rows_first ? a : b;
      const size_t cell = columns * j + i;
      uint32_t number = characters.map[cell].character;
      if (numbering.two_byte_numbers) number |= uint32_t(characters.map_high[cell]) << 8;
      FUZZ_CHECK(number >= numbering.base);
      number -= numbering.base;
      FUZZ_CHECK(number <= next && number < chars);
      if (numbering.keep_duplicates) FUZZ_CHECK(number == next);
      if (number == next) ++next;
      FUZZ_CHECK(std::memcmp(font + 16 * number, picture.bytes.get() + i * 2 * size_t(picture.height) + 16 * j, 16) == 0);
    }
  FUZZ_CHECK(next == chars);
  if (!(choice & 0x40)) return;
  HardwareTarget one_bit = hardware::grey_background;
  one_bit.bits_per_pixel = 1;
  const std::vector<uint8_t> planes = characters_for(one_bit, {font, characters.font_length});
  FUZZ_CHECK(planes.size() == chars * 8);
  bool above_1 = false;
  for (size_t k = 0; k < chars * 16; ++k) {
    if (k % 2 == 0) FUZZ_CHECK(planes[k / 2] == font[k]);
    above_1 |= k % 2 == 1 && font[k] != 0;
  }
  std::FILE* sink = std::fopen("/dev/null", "w");
  FUZZ_CHECK(sink);
  FUZZ_CHECK(tell_values_past_depth(picture, one_bit, sink) == above_1);
  std::fclose(sink);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  std::vector<uint8_t> bytes(data, data + size);
  std::string refusal;
  const std::unique_ptr<PictureInput> input = open_gif(bytes, refusal);
  if (!input) return 0;
  // The size as the run derives it, from the logical screen.
  uint16_t w = round_up_to_8(input->width());
  uint16_t h = round_up_to_8(input->height());
  if (data[size - 1] & 1) {  // a size as -s could give it, not a multiple of 8
    w = uint16_t(input->width() % 300);
    h = uint16_t(input->height() % 300);
  }
  const size_t largest_picture = (data[size - 1] >> 1 & 15) == 15 ? large_picture : small_picture;
  while (picture_size(w, h) > largest_picture) {
    if (h > 8) h = uint16_t(h / 2);
    else w = uint16_t(w / 2);
  }
  Picture picture = create_picture(w, h);
  FUZZ_CHECK(picture.bytes);
  const ConversionFindings found = convert_images(*input, (data[size - 1] & 0x20) != 0, picture);
  FUZZ_CHECK(!found.input.cut_short || found.input.images > 0);

  // Sprites: the same images with marks of drawn pixels. An unmarked pixel
  // is 0; without -c a transparent index only draws less; with nothing
  // clear the picture is the same.
  {
    std::vector<uint8_t> again(data, data + size);
    const std::unique_ptr<PictureInput> sprite_input = open_gif(again, refusal);
    FUZZ_CHECK(sprite_input);
    Picture marked = create_picture(w, h);
    FUZZ_CHECK(add_drawn_marks(marked));
    convert_images(*sprite_input, (data[size - 1] & 0x20) != 0, marked);
    for (size_t k = 0; k < picture.size; ++k) {
      if (!marked.has_clear) FUZZ_CHECK(marked.bytes[k] == picture.bytes[k]);
      if (!(data[size - 1] & 0x20)) FUZZ_CHECK((marked.bytes[k] & ~picture.bytes[k]) == 0);
    }
    for (uint32_t y = 0; y < h; ++y)
      for (uint32_t x = 0; x < w; ++x) {
        if (marked.drawn_at(x, y)) continue;
        const uint8_t* row = marked.bytes.get() + size_t(x / 8) * 2 * h + 2 * size_t(y);
        FUZZ_CHECK(((row[0] | row[1]) & (0x80 >> (x % 8))) == 0);
      }
  }

  const Characters characters = make_characters(picture);
  FUZZ_CHECK(characters.status != Characters::Status::no_memory);
  const bool fitted = characters.status == Characters::Status::made;
  const uint16_t font_length = characters.font_length;
  const uint8_t* font = characters.font.get();
  FUZZ_CHECK(font_length % 16 == 0 && font_length <= font_buffer_size);
  FUZZ_CHECK(fitted || font_length == font_buffer_size);
  FUZZ_CHECK(fitted || characters.distinct > 256);
  const size_t chars = font_length / 16;
  for (size_t a = 0; a < chars; ++a)
    for (size_t b = a + 1; b < chars; ++b)
      FUZZ_CHECK(std::memcmp(font + 16 * a, font + 16 * b, 16) != 0);
  if (fitted) {
    const size_t columns = w / 8, rows = h / 8;
    FUZZ_CHECK(characters.map_size == columns * rows);
    for (size_t i = 0; i < columns; ++i)
      for (size_t j = 0; j < rows; ++j) {
        const MapEntry entry = characters.map[columns * j + i];
        FUZZ_CHECK(entry.attributes == 0);  // grey characters carry none
        FUZZ_CHECK(entry.character < chars);
        FUZZ_CHECK(std::memcmp(font + 16 * entry.character,
                               picture.bytes.get() + i * 2 * size_t(h) + 16 * j, 16) == 0);
      }
  }
  check_in_place(picture, size >= 4 ? data[size - 4] : 0);
  // The colour run, for one input in four (bits 6-7 of the last byte
  // clear): it costs some four times what all the rest does.
  if (data[size - 1] & 0xC0) return 0;
  cgb_check::Options options = size >= 3 ? cgb_check::options_from(data[size - 3], data[size - 2]) : cgb_check::Options{};
  cgb_check::shrink(options, w, h);
  options.set_size = options.width != round_up_to_8(input->width()) || options.height != round_up_to_8(input->height());
  const cgb_model::ColourPicture colours = cgb_model::gif_picture(std::vector<uint8_t>(data, data + size), options.width, options.height);
  const cgb_check::Cells cells = cgb_check::cells_of(colours);
  if (!cgb_check::colour_run_wanted(cells, size >= 2 ? uint8_t(data[size - 2] >> 1 & 7) : 0)) return 0;
  // The file is written for the run only when there is a run.
  static cgb_check::Runner runner;
  FUZZ_CHECK(runner.put_input("in", data, size));
  const std::string fault = cgb_check::run_and_check(runner, colours, cells, options);
  if (!fault.empty()) std::fprintf(stderr, "%s\n", fault.c_str());
  FUZZ_CHECK(fault.empty());
  return 0;
}
