/*
 * Turns GIF bytes held in memory into images of colour indices, handed to a sink as runs of
 * pixels. Opening reads only the header; the walk over the blocks comes later, joins each image's
 * data sub-blocks in place and offers the image with a pixel source that decodes when read.
 * Decoded indices pass through a row tracker that puts interlaced rows back in order. The joining
 * overwrites the size bytes, so the walk can be made only once over the same bytes. One decoder
 * and one buffer of held rows serve the images in turn, so no two images can be decoded side by
 * side.
 */
#include "gif_reader.hpp"

#include <algorithm>
#include <cstring>
#include <string_view>
#include <utility>

#include "dos.hpp"
#include "lzw_decoder.hpp"

namespace {

constexpr uint8_t block_extension = 0x21;
constexpr uint8_t block_image = 0x2C;
constexpr uint8_t block_trailer = 0x3B;
constexpr uint8_t label_graphic_control = 0xF9;
constexpr size_t header_size = gif_signature_length;
constexpr size_t image_descriptor_size = 9;

uint16_t read_le16(const uint8_t* p) { return uint16_t(p[0] | p[1] << 8); }

// Takes 1 to 8 bits; the shift is done in unsigned int, so 8 bits give 256 - 1 = 255 before the
// narrowing.
uint8_t mask_for(uint8_t colour_bits) { return uint8_t((1u << colour_bits) - 1); }

// Passes over `count` bytes; the end of the bytes stops it.
size_t skip_bytes(std::span<const uint8_t> bytes, size_t position, size_t count) {
  // Needs position to be no greater than the size, or the subtraction wraps. Comparing with what
  // is left, rather than adding first, also keeps a large count from overflowing.
  return position + std::min(count, bytes.size() - position);
}

}  // namespace

bool read_screen_descriptor(std::span<const uint8_t> bytes, ScreenDescriptor& logical_screen, size_t& position) {
  // This one check covers the fixed offsets read below, the highest being byte 10.
  if (bytes.size() < header_size) return false;
  const std::string_view signature(reinterpret_cast<const char*>(bytes.data()), 3);
  // Only the first three bytes are compared; the version bytes after them are not looked at.
  if (!dos::equal_ignoring_case(signature, "GIF")) return false;
  logical_screen.width = read_le16(&bytes[6]);
  logical_screen.height = read_le16(&bytes[8]);
  logical_screen.global_colour_table = (bytes[10] & 0x80) != 0;
  logical_screen.colour_bits = uint8_t((bytes[10] & 7) + 1);
  logical_screen.colour_mask = mask_for(logical_screen.colour_bits);
  position = header_size;
  if (logical_screen.global_colour_table) {
    logical_screen.colour_table_position = position;
    // Three bytes for each of 2^colour_bits entries: 2 bits give 3 << 2 = 12 bytes for 4 colours.
    // When the file ends inside the table, position stops at the end and the size noted below is
    // smaller.
    position = skip_bytes(bytes, position, size_t(3) << logical_screen.colour_bits);
    logical_screen.colour_table_size = position - logical_screen.colour_table_position;
  }
  return true;
}

GifScan scan_blocks(std::span<uint8_t> bytes, size_t position, const ScreenDescriptor& logical_screen, GifImageSink& sink) {
  GifScan scan;
  // A graphic control extension applies to the next image only.
  bool transparent = false;
  // Has meaning only while the flag above is set; it is not reset after an image.
  uint8_t transparent_index = 0;
  while (position < bytes.size()) {
    const uint8_t block = bytes[position++];
    if (block == block_trailer) break;
    if (block == block_extension) {
      if (position < bytes.size() && bytes[position] == label_graphic_control)
        transparent = read_transparent_index(bytes, position, transparent_index);
      // The look at the index above left position on the label, so this skips the extension from
      // its beginning whether or not it was a graphic control one.
      position = skip_extension(bytes, position);
    } else if (block == block_image) {
      ++scan.images;
      ImageDescriptor image;
      // Taking the flag and clearing it in one step keeps it from reaching the image after this
      // one.
      image.transparent = std::exchange(transparent, false);
      image.transparent_index = transparent_index;
      // An image cut off here is counted, but the sink does not get it.
      if (!read_image_descriptor(bytes, position, image)) {
        scan.cut_short = true;
        break;
      }
      bool complete = false;
      const std::span<const uint8_t> data = join_image_data(bytes, position, complete);
      // Plain assignment is enough: a chain without its terminating zero runs to the end of the
      // bytes, so the loop ends and no later image can overwrite a true value.
      scan.cut_short = !complete;
      const uint8_t colour_mask = image.local_colour_table ? mask_for(image.local_colour_bits) : logical_screen.colour_mask;
      // Stays as constructed when the image has neither a local nor a global table. Otherwise it
      // gets the bytes present and the full entry count separately, since a table may be cut
      // short: a mask of 15 means 16 entries, however many bytes are there.
      ColourTable colours;
      if (image.local_colour_table)
        colours = {bytes.data() + image.colour_table_position, image.colour_table_size, size_t(colour_mask) + 1};
      else if (logical_screen.global_colour_table)
        colours = {bytes.data() + logical_screen.colour_table_position, logical_screen.colour_table_size, size_t(colour_mask) + 1};
      sink.take_image(image, colour_mask, colours, data.data(), data.size());
    }
    // Any other byte between blocks is passed over.
  }
  return scan;
}

size_t skip_extension(std::span<const uint8_t> bytes, size_t position) {
  if (position >= bytes.size()) return position;
  ++position;  // the label
  while (position < bytes.size()) {
    const uint8_t size = bytes[position++];
    if (size == 0) break;
    position = skip_bytes(bytes, position, size);
  }
  return position;
}

bool read_transparent_index(std::span<const uint8_t> bytes, size_t position, uint8_t& index) {
  // The label, a sub-block of at least 4 bytes: flags, delay (2), index.
  if (bytes.size() - position < 6 || bytes[position] != label_graphic_control || bytes[position + 1] < 4) return false;
  // The lowest flag bit tells whether the index byte counts; without it index is left untouched.
  if ((bytes[position + 2] & 1) == 0) return false;
  index = bytes[position + 5];
  return true;
}

bool read_image_descriptor(std::span<const uint8_t> bytes, size_t& position, ImageDescriptor& image) {
  if (bytes.size() - position < image_descriptor_size) return false;
  const uint8_t* d = &bytes[position];
  image.left = read_le16(d);
  image.top = read_le16(d + 2);
  image.width = read_le16(d + 4);
  image.height = read_le16(d + 6);
  image.interlaced = (d[8] & 0x40) != 0;
  image.local_colour_table = (d[8] & 0x80) != 0;
  image.local_colour_bits = uint8_t((d[8] & 7) + 1);
  position += image_descriptor_size;
  if (image.local_colour_table) {
    image.colour_table_position = position;
    position = skip_bytes(bytes, position, size_t(3) << image.local_colour_bits);
    image.colour_table_size = position - image.colour_table_position;
  }
  // Also catches a local table cut short, because the skip then stopped at the end of the bytes.
  if (position >= bytes.size()) return false;
  image.min_code_size = bytes[position++];
  return true;
}

std::span<const uint8_t> join_image_data(std::span<uint8_t> bytes, size_t& position, bool& complete) {
  const size_t start = position;
  // Bytes 2 A B 1 C 0 become A B C at the start: joined ends 3 past start, while position ends 6
  // past it, after the zero.
  size_t joined = start;  // never past `position`: the bytes move towards the start
  complete = false;
  while (position < bytes.size()) {
    const uint8_t size = bytes[position++];
    if (size == 0) {
      complete = true;
      break;
    }
    const size_t present = std::min<size_t>(size, bytes.size() - position);
    // Source and destination can overlap, since the gap between them is only the size bytes passed
    // so far; memcpy would not do here.
    std::memmove(&bytes[joined], &bytes[position], present);
    joined += present;
    position += present;
  }
  return bytes.subspan(start, joined - start);
}

bool is_gif(std::span<const uint8_t> bytes) {
  ScreenDescriptor logical_screen;
  size_t position = 0;
  return read_screen_descriptor(bytes, logical_screen, position);
}

namespace {

struct Pass {
  uint32_t first_row;
  uint32_t step;
};
constexpr Pass interlace_passes[4] = {{0, 8}, {4, 8}, {2, 4}, {1, 2}};
constexpr uint8_t last_pass = 3;  // the odd rows, which are not held

// The pass that holds row `y` of an interlaced image.
uint8_t pass_of(uint32_t y) { return y % 2 ? 3 : y % 4 ? 2 : y % 8 ? 1 : 0; }

}  // namespace

// An image without area starts as done, so every pixel offered is dropped; with a width of 0, take
// would otherwise loop without using up any. Clearing held_ drops the previous image's rows but
// keeps the capacity.
GifRows::GifRows(uint32_t width, uint32_t height, bool interlaced, RowSink sink, void* context,
                 std::vector<uint8_t>& held)
    : width_(width), height_(height), interlaced_(interlaced), sink_(sink), context_(context), held_(held),
      done_(width == 0 || height == 0) {
  held_.clear();
}

void GifRows::next_row() {
  x_ = 0;
  if (!interlaced_) {
    done_ = ++y_ >= height_;
    return;
  }
  y_ += interlace_passes[pass_].step;
  // A loop, because a low image can have no row in a pass. With height 3, row 0 is followed by 8,
  // then pass 1 starts at 4, both too far, so pass 2 gives row 2; then comes row 1, and the next
  // step ends the image.
  while (y_ >= height_) {
    if (pass_ == last_pass) {
      done_ = true;
      return;
    }
    y_ = interlace_passes[++pass_].first_row;
  }
}

void GifRows::hand_held_rows_below(uint32_t end) {
  // Below the last pass's current row every held row is whole.
  for (uint32_t y = (handed_ + 1) & ~1u; y < end; y += 2)
    sink_(context_, y, 0, held_.data() + size_t(y / 2) * width_, width_);
  // The loop start rounds this up to an even row: after handing below row 1, handed_ is 1 and the
  // next call starts at row 2, so no row is handed twice.
  handed_ = std::max(handed_, end);
}

// The decoder may hand over any number of pixels at a time, so x_, y_ and pass_ carry the place
// from call to call, and each turn of the loop stops at the end of a row.
void GifRows::take(void* context, const uint8_t* pixels, size_t count) {
  GifRows& r = *static_cast<GifRows*>(context);
  while (count > 0 && !r.done_) {
    const size_t run = std::min<size_t>(count, r.width_ - r.x_);
    if (!r.interlaced_) {
      r.sink_(r.context_, r.y_, r.x_, pixels, run);
    } else if (r.pass_ == last_pass) {
      // Done once, before the first pixels of an odd row, so that the even row above it reaches
      // the sink first.
      if (r.x_ == 0) r.hand_held_rows_below(r.y_);
      r.sink_(r.context_, r.y_, r.x_, pixels, run);
    } else {
      // Room for the rows as the data reaches them, so that an image whose
      // data ends early holds no more than it decoded.
      const size_t end = (size_t(r.y_ / 2) + 1) * r.width_;
      if (r.held_.size() < end) r.held_.resize(end);
      std::copy(pixels, pixels + run, r.held_.data() + size_t(r.y_ / 2) * r.width_ + r.x_);
    }
    r.x_ += uint32_t(run);
    pixels += run;
    count -= run;
    if (r.x_ == r.width_) r.next_row();
  }
}

void GifRows::finish() {
  if (!interlaced_ || height_ == 0 || width_ == 0) return;
  // Every even row is whole by now, and those below the last odd row reached are still waiting:
  // with height 3, row 2 is handed only here.
  if (done_ || pass_ == last_pass) {
    hand_held_rows_below(height_);
    return;
  }
  // The data ended in one of the first three passes: the earlier passes'
  // rows are whole, the current one's rows above y whole, row y in part.
  for (uint32_t y = 0; y < height_; y += 2) {
    const uint8_t pass = pass_of(y);
    // If the data ended in pass 1 at row 12 with x_ at 5, rows 0, 8 and 4 go out whole, row 12
    // with 5 pixels, and rows 2 and 20 not at all.
    const size_t count = pass < pass_ || (pass == pass_ && y < y_) ? width_ : pass == pass_ && y == y_ ? x_ : 0;
    if (count > 0) sink_(context_, y, 0, held_.data() + size_t(y / 2) * width_, count);
  }
}

namespace {

// One image's indices, decoded from its joined data.
class GifPixels : public ImagePixels {
 public:
  GifPixels(LzwDecoder& decoder, std::unique_ptr<LzwDecoder>& saved, std::vector<uint8_t>& held,
            const ImageDescriptor& image,
            uint8_t colour_mask, const uint8_t* data, size_t length)
      : decoder_(decoder), saved_(saved), held_(held), image_(image), colour_mask_(colour_mask), data_(data),
        length_(length) {}
  void read(RowSink sink, void* context) override {
    init_decoder(decoder_, image_.min_code_size);
    GifRows rows(image_.width, image_.height, image_.interlaced, sink, context, held_);
    decode_image_data(decoder_, data_, length_, colour_mask_, GifRows::take, &rows);
    // Must follow the decoding: nothing else tells the rows that the data has ended.
    rows.finish();
  }
  // The decoder as it was, which the next decoding starts from again.
  void look_ahead(RowSink sink, void* context) override {
    // Made at the first look ahead and kept by the owner, so later images reuse it.
    if (!saved_) saved_ = std::make_unique<LzwDecoder>();
    *saved_ = decoder_;
    read(sink, context);
    // Without this, the read that follows would start from tables already changed by the look
    // ahead.
    decoder_ = *saved_;
  }

 private:
  LzwDecoder& decoder_;
  std::unique_ptr<LzwDecoder>& saved_;
  std::vector<uint8_t>& held_;
  // Refers to the descriptor of the walk's current image, so this object must not be used after
  // the sink's take_image returns.
  const ImageDescriptor& image_;
  uint8_t colour_mask_;
  const uint8_t* data_;
  size_t length_;
};

class GifInput : public PictureInput, private GifImageSink {
 public:
  GifInput(std::vector<uint8_t>& bytes, const ScreenDescriptor& logical_screen, size_t first_block)
      : bytes_(bytes), logical_screen_(logical_screen), first_block_(first_block),
        decoder_(std::make_unique<LzwDecoder>()) {}
  const char* format_name() const override { return "gif"; }
  uint16_t width() const override { return logical_screen_.width; }
  uint16_t height() const override { return logical_screen_.height; }
  InputFindings read_images(ImageSink& sink) override {
    // The walk calls back through take_image, which has no parameter for the caller's sink, so it
    // is kept here meanwhile.
    sink_ = &sink;
    const GifScan scan = scan_blocks(bytes_, first_block_, logical_screen_, *this);
    return InputFindings{scan.images, scan.cut_short};
  }

 private:
  void take_image(const ImageDescriptor& image, uint8_t colour_mask, const ColourTable& colours,
                  const uint8_t* data, size_t length) override {
    // The image passed over still counts in the number of images found.
    if (image.min_code_size > largest_min_code_size) return;  // codes would be wider than 12 bits
    SourceImage source;
    source.rect = ImageRect{image.left, image.top, image.width, image.height};
    source.colours = colours;
    if (image.transparent) source.clear.set(image.transparent_index);
    // The tables hold no value above the widest colour mask of any image.
    source.largest_index = std::max(decoder_->widest_mask, colour_mask);
    GifPixels pixels(*decoder_, saved_, held_, image, colour_mask, data, length);
    sink_->take_image(source, &pixels);
  }

  // Held by reference and changed by the walk: the caller's vector must outlive this input and
  // keep its contents until the images are read.
  std::vector<uint8_t>& bytes_;
  ScreenDescriptor logical_screen_;
  size_t first_block_;
  std::unique_ptr<LzwDecoder> decoder_;
  std::unique_ptr<LzwDecoder> saved_;
  std::vector<uint8_t> held_;  // an interlaced image's rows until they are handed
  ImageSink* sink_ = nullptr;
};

}  // namespace

std::unique_ptr<PictureInput> open_gif(std::vector<uint8_t>& bytes, std::string& refusal) {
  ScreenDescriptor logical_screen;
  size_t first_block = 0;
  // On success refusal is left as it was; it is written only together with a null result.
  if (!read_screen_descriptor(bytes, logical_screen, first_block)) {
    refusal = no_format_refusal;
    return nullptr;
  }
  return std::make_unique<GifInput>(bytes, logical_screen, first_block);
}
