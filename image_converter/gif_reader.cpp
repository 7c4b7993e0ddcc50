#include "gif_reader.hpp"

#include <algorithm>
#include <string_view>

#include "dos.hpp"
#include "files.hpp"
#include "screen_buffer.hpp"

namespace {

constexpr int block_extension = 0x21;
constexpr int block_image = 0x2C;
constexpr int block_trailer = 0x3B;

uint16_t read_le16(const uint8_t* p) { return uint16_t(p[0] | p[1] << 8); }

uint8_t mask_for(uint8_t colour_bits) { return uint8_t((1u << colour_bits) - 1); }

// Passes over `count` bytes; a stream that cannot seek is read instead.
void skip_bytes(std::FILE* file, int64_t count) {
  if (files::seek_forward(file, count)) return;
  while (count-- > 0 && std::getc(file) != EOF) {
  }
}

// Reads one image: descriptor, data, decoding. False when the scan must stop.
bool read_image(PeltraRun& run, bool& out_of_memory) {
  ImageDescriptor& image = run.image;
  if (!read_image_descriptor(run.input_file, image)) return false;
  const bool decodable = image.min_code_size <= largest_min_code_size;
  if (decodable) init_decoder(run.decoder, image.min_code_size);

  ImageData data = gather_image_data(run.input_file);
  if (!data.allocated) {
    out_of_memory = true;
    return false;
  }
  if (!decodable) return true;  // codes would be wider than 12 bits

  const uint8_t colour_mask =
      image.local_colour_table ? mask_for(image.local_colour_bits) : run.colour_mask;
  start_walk(run.walk, run.screen_buffer.get(), run.screen_width, run.screen_height, image);
  decode_image_data(run.decoder, data.bytes.get(), data.length, colour_mask, put_pixels,
                    &run.walk);
  return true;
}

}  // namespace

bool read_screen_descriptor(PeltraRun& run) {
  uint8_t header[13];
  if (std::fread(header, 1, sizeof header, run.input_file) != sizeof header) return false;
  if (!dos::equal_ignoring_case(std::string_view(reinterpret_cast<const char*>(header), 3), "GIF"))
    return false;
  run.screen.width = read_le16(header + 6);
  run.screen.height = read_le16(header + 8);
  run.screen.global_colour_table = (header[10] & 0x80) != 0;
  run.screen.colour_bits = uint8_t((header[10] & 7) + 1);
  run.colour_mask = mask_for(run.screen.colour_bits);
  if (run.screen.global_colour_table) skip_bytes(run.input_file, 3 << run.screen.colour_bits);
  return true;
}

bool scan_blocks(PeltraRun& run) {
  bool out_of_memory = false;
  for (;;) {
    const int block = std::getc(run.input_file);
    if (block == EOF || block == block_trailer) break;
    if (block == block_extension) {
      skip_extension(run.input_file);
    } else if (block == block_image) {
      if (!read_image(run, out_of_memory)) break;
    }
    // Any other byte between blocks is passed over.
  }
  return !out_of_memory;
}

void skip_extension(std::FILE* file) {
  if (std::getc(file) == EOF) return;  // the label
  for (;;) {
    const int size = std::getc(file);
    if (size == EOF || size == 0) return;
    skip_bytes(file, size);
  }
}

bool read_image_descriptor(std::FILE* file, ImageDescriptor& image) {
  uint8_t bytes[9];
  if (std::fread(bytes, 1, sizeof bytes, file) != sizeof bytes) return false;
  image.left = read_le16(bytes);
  image.top = read_le16(bytes + 2);
  image.width = read_le16(bytes + 4);
  image.height = read_le16(bytes + 6);
  image.interlaced = (bytes[8] & 0x40) != 0;
  image.local_colour_table = (bytes[8] & 0x80) != 0;
  image.local_colour_bits = uint8_t((bytes[8] & 7) + 1);
  if (image.local_colour_table) skip_bytes(file, 3 << image.local_colour_bits);
  const int min_code_size = std::getc(file);
  if (min_code_size == EOF) return false;
  image.min_code_size = uint8_t(min_code_size);
  return true;
}

ImageData gather_image_data(std::FILE* file) {
  ImageData data;
  const int64_t start = files::tell(file);

  // First pass: count the data bytes by seeking over the sub-blocks.
  uint64_t total = 0;
  for (;;) {
    const int size = std::getc(file);
    if (size == EOF || size == 0) break;
    skip_bytes(file, size);
    total += uint64_t(size);
  }
  // A sub-block cut short by the end of the file holds only what is there.
  const int64_t file_size = files::size_of(file);
  if (start >= 0 && file_size >= start) total = std::min<uint64_t>(total, uint64_t(file_size - start));

  data.bytes = allocate_zeroed(size_t(total));
  if (!data.bytes) return data;
  data.allocated = true;
  if (start < 0 || !files::seek_to(file, start)) return data;

  // Second pass: read the sub-blocks' bytes end to end.
  for (;;) {
    const int size = std::getc(file);
    if (size == EOF || size == 0) break;
    const size_t room = size_t(total) - data.length;
    const size_t wanted = std::min<size_t>(size_t(size), room);
    const size_t got = std::fread(data.bytes.get() + data.length, 1, wanted, file);
    data.length += got;
    if (got < wanted) break;  // the file ends inside this sub-block
    if (wanted < size_t(size)) skip_bytes(file, int64_t(size) - int64_t(wanted));
  }
  return data;
}
