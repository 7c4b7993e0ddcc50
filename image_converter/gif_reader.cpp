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

uint8_t mask_for(uint8_t colour_bits) { return uint8_t((1u << colour_bits) - 1); }

// Passes over `count` bytes; the end of the bytes stops it.
size_t skip_bytes(std::span<const uint8_t> bytes, size_t position, size_t count) {
  return position + std::min(count, bytes.size() - position);
}

}  // namespace

bool read_screen_descriptor(std::span<const uint8_t> bytes, ScreenDescriptor& logical_screen, size_t& position) {
  if (bytes.size() < header_size) return false;
  const std::string_view signature(reinterpret_cast<const char*>(bytes.data()), 3);
  if (!dos::equal_ignoring_case(signature, "GIF")) return false;
  logical_screen.width = read_le16(&bytes[6]);
  logical_screen.height = read_le16(&bytes[8]);
  logical_screen.global_colour_table = (bytes[10] & 0x80) != 0;
  logical_screen.colour_bits = uint8_t((bytes[10] & 7) + 1);
  logical_screen.colour_mask = mask_for(logical_screen.colour_bits);
  position = header_size;
  if (logical_screen.global_colour_table) {
    logical_screen.colour_table_position = position;
    position = skip_bytes(bytes, position, size_t(3) << logical_screen.colour_bits);
    logical_screen.colour_table_size = position - logical_screen.colour_table_position;
  }
  return true;
}

GifScan scan_blocks(std::span<uint8_t> bytes, size_t position, const ScreenDescriptor& logical_screen, GifImageSink& sink) {
  GifScan scan;
  // A graphic control extension applies to the next image only.
  bool transparent = false;
  uint8_t transparent_index = 0;
  while (position < bytes.size()) {
    const uint8_t block = bytes[position++];
    if (block == block_trailer) break;
    if (block == block_extension) {
      if (position < bytes.size() && bytes[position] == label_graphic_control)
        transparent = read_transparent_index(bytes, position, transparent_index);
      position = skip_extension(bytes, position);
    } else if (block == block_image) {
      ++scan.images;
      ImageDescriptor image;
      image.transparent = std::exchange(transparent, false);
      image.transparent_index = transparent_index;
      if (!read_image_descriptor(bytes, position, image)) {
        scan.cut_short = true;
        break;
      }
      bool complete = false;
      const std::span<const uint8_t> data = join_image_data(bytes, position, complete);
      scan.cut_short = !complete;
      const uint8_t colour_mask = image.local_colour_table ? mask_for(image.local_colour_bits) : logical_screen.colour_mask;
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
  if (position >= bytes.size()) return false;
  image.min_code_size = bytes[position++];
  return true;
}

std::span<const uint8_t> join_image_data(std::span<uint8_t> bytes, size_t& position, bool& complete) {
  const size_t start = position;
  size_t joined = start;  // never past `position`: the bytes move towards the start
  complete = false;
  while (position < bytes.size()) {
    const uint8_t size = bytes[position++];
    if (size == 0) {
      complete = true;
      break;
    }
    const size_t present = std::min<size_t>(size, bytes.size() - position);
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

// One image's indices, decoded from its joined data.
class GifPixels : public ImagePixels {
 public:
  GifPixels(LzwDecoder& decoder, std::unique_ptr<LzwDecoder>& saved, const ImageDescriptor& image,
            uint8_t colour_mask, const uint8_t* data, size_t length)
      : decoder_(decoder), saved_(saved), image_(image), colour_mask_(colour_mask), data_(data), length_(length) {}
  void read(PixelSink sink, void* context) override {
    init_decoder(decoder_, image_.min_code_size);
    decode_image_data(decoder_, data_, length_, colour_mask_, sink, context);
  }
  // The decoder as it was, which the next decoding starts from again.
  void look_ahead(PixelSink sink, void* context) override {
    if (!saved_) saved_ = std::make_unique<LzwDecoder>();
    *saved_ = decoder_;
    read(sink, context);
    decoder_ = *saved_;
  }

 private:
  LzwDecoder& decoder_;
  std::unique_ptr<LzwDecoder>& saved_;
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
    sink_ = &sink;
    const GifScan scan = scan_blocks(bytes_, first_block_, logical_screen_, *this);
    return InputFindings{scan.images, scan.cut_short};
  }

 private:
  void take_image(const ImageDescriptor& image, uint8_t colour_mask, const ColourTable& colours,
                  const uint8_t* data, size_t length) override {
    if (image.min_code_size > largest_min_code_size) return;  // codes would be wider than 12 bits
    SourceImage source;
    source.rect = ImageRect{image.left, image.top, image.width, image.height};
    source.interlaced = image.interlaced;
    source.colours = colours;
    if (image.transparent) source.clear.set(image.transparent_index);
    // The tables hold no value above the widest colour mask of any image.
    source.largest_index = std::max(decoder_->widest_mask, colour_mask);
    GifPixels pixels(*decoder_, saved_, image, colour_mask, data, length);
    sink_->take_image(source, &pixels);
  }

  std::vector<uint8_t>& bytes_;
  ScreenDescriptor logical_screen_;
  size_t first_block_;
  std::unique_ptr<LzwDecoder> decoder_;
  std::unique_ptr<LzwDecoder> saved_;
  ImageSink* sink_ = nullptr;
};

}  // namespace

std::unique_ptr<PictureInput> open_gif(std::vector<uint8_t>& bytes, std::string& refusal) {
  ScreenDescriptor logical_screen;
  size_t first_block = 0;
  if (!read_screen_descriptor(bytes, logical_screen, first_block)) {
    refusal = no_format_refusal;
    return nullptr;
  }
  return std::make_unique<GifInput>(bytes, logical_screen, first_block);
}
