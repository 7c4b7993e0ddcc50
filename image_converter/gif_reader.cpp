#include "gif_reader.hpp"

#include <algorithm>
#include <cstring>
#include <string_view>

#include "dos.hpp"

namespace {

constexpr uint8_t block_extension = 0x21;
constexpr uint8_t block_image = 0x2C;
constexpr uint8_t block_trailer = 0x3B;
constexpr size_t header_size = 13;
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
  while (position < bytes.size()) {
    const uint8_t block = bytes[position++];
    if (block == block_trailer) break;
    if (block == block_extension) {
      position = skip_extension(bytes, position);
    } else if (block == block_image) {
      ++scan.images;
      ImageDescriptor image;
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
