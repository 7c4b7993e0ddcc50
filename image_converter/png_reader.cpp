#include "png_reader.hpp"

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstring>
#include <new>
#include <string_view>
#include <utility>
#include <vector>

#include <stb_image.h>

#include "png_sums.hpp"
#include "stb_codecs.hpp"

namespace {

constexpr uint8_t signature[png_signature_length] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
constexpr size_t chunk_overhead = 12;  // length, type, CRC
constexpr uint8_t colour_type_indexed = 3;

uint32_t read_be32(const uint8_t* p) {
  return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3];
}

bool chunk_is(const uint8_t* chunk, const char* type) { return std::memcmp(chunk + 4, type, 4) == 0; }

void append_be32(std::vector<uint8_t>& out, uint32_t value) {
  for (int shift = 24; shift >= 0; shift -= 8) out.push_back(uint8_t(value >> shift));
}

// The most bytes a stored deflate block holds.
constexpr size_t stored_block = 65535;

// The bytes of a zlib stream that holds `size` bytes in stored blocks.
uint64_t stored_stream_size(size_t size) {
  const uint64_t blocks = size == 0 ? 1 : (uint64_t(size) + stored_block - 1) / stored_block;
  return 2 + 5 * blocks + size + 4;
}

// A zlib stream of stored blocks holding `data`. The sum after it is left
// 0: the decoder does not read it, and the data's own was checked.
void append_stored_stream(std::vector<uint8_t>& out, const uint8_t* data, size_t size) {
  out.insert(out.end(), {0x78, 0x01});
  size_t done = 0;
  do {
    const size_t n = std::min(size - done, stored_block);
    const bool final = done + n == size;
    out.insert(out.end(), {uint8_t(final), uint8_t(n), uint8_t(n >> 8), uint8_t(~n), uint8_t(~n >> 8)});
    out.insert(out.end(), data + done, data + done + n);
    done += n;
  } while (done < size);
  out.insert(out.end(), 4, 0);
}

// The decoder reads the file with two changes made here.
// It gives palette pictures as colours only. To get the indices, each
// palette chunk is replaced by one of 256 greys whose entry i is (i, i, i):
// decoded to one grey channel, a pixel is then its index (also where an
// index lies past the file's palette). The file's own last palette is kept
// for shades, and its tRNS alphas for colour mode.
// The picture data, when it was inflated here already (to check its sum),
// is handed over as stored blocks, which the decoder copies rather than
// inflate again: the first IDAT chunk with data holds it all, the later
// ones with data are left out; every other chunk (empty IDAT chunks too)
// stays where it was, so the decoder checks the same order of chunks.
// Chunks are only walked and copied here, not decoded; every chunk was
// found to lie within the file before.
bool rebuild_for_decoder(std::vector<uint8_t>& bytes, const Inflated* inflated, bool indexed,
                         std::vector<uint8_t>& palette, std::vector<uint8_t>& alpha) {
  if (!indexed && !inflated) return true;
  std::vector<uint8_t> out;
  out.reserve(bytes.size() + (indexed ? 3 * 256 : 0) + (inflated ? size_t(stored_stream_size(inflated->size)) : 0));
  out.insert(out.end(), bytes.begin(), bytes.begin() + sizeof signature);
  bool data_placed = false;
  for (size_t pos = sizeof signature; bytes.size() - pos >= chunk_overhead;) {
    const uint8_t* chunk = &bytes[pos];
    const uint32_t length = read_be32(chunk);
    if (length > bytes.size() - pos - chunk_overhead) break;
    const size_t next = pos + chunk_overhead + length;
    if (indexed && chunk_is(chunk, "PLTE")) {
      if (length == 0 || length % 3 != 0 || length > 3 * 256) return false;
      palette.assign(chunk + 8, chunk + 8 + length);
      const uint8_t head[8] = {0, 0, 3, 0, 'P', 'L', 'T', 'E'};  // 768 bytes
      out.insert(out.end(), head, head + 8);
      for (int i = 0; i < 256; ++i) out.insert(out.end(), 3, uint8_t(i));
      out.insert(out.end(), 4, 0);  // the CRC, which the decoder does not check
    } else if (inflated && length > 0 && chunk_is(chunk, "IDAT")) {
      if (!data_placed) {
        append_be32(out, uint32_t(stored_stream_size(inflated->size)));
        out.insert(out.end(), {'I', 'D', 'A', 'T'});
        append_stored_stream(out, inflated->bytes.get(), inflated->size);
        out.insert(out.end(), 4, 0);  // the CRC
        data_placed = true;
      }
    } else {
      if (indexed && chunk_is(chunk, "tRNS")) alpha.assign(chunk + 8, chunk + 8 + std::min<uint32_t>(length, 256));
      out.insert(out.end(), chunk, chunk + chunk_overhead + length);
    }
    if (chunk_is(chunk, "IEND")) break;
    pos = next;
  }
  bytes.swap(out);
  return true;
}

// What the walk over the chunks found.
struct ChunkFindings {
  bool transparency = false;     // a tRNS chunk: a transparent colour
  bool zlib_header = true;       // no CgBI chunk, whose data is bare deflate data
  std::vector<uint8_t> data;     // the IDAT chunks' data joined: the zlib stream
};

// Every chunk up to IEND must lie within the file: the decoder would set
// aside a chunk's stated length before finding the bytes missing. Notes
// what the decoding needs to know.
bool chunks_fit(std::span<const uint8_t> bytes, ChunkFindings& found) {
  for (size_t pos = sizeof signature; bytes.size() - pos >= chunk_overhead;) {
    const uint32_t length = read_be32(&bytes[pos]);
    if (length > bytes.size() - pos - chunk_overhead) return false;
    if (chunk_is(&bytes[pos], "tRNS")) found.transparency = true;
    if (chunk_is(&bytes[pos], "CgBI")) found.zlib_header = false;
    if (chunk_is(&bytes[pos], "IEND")) return true;
    pos += chunk_overhead + length;
  }
  return false;
}

// Every chunk up to IEND (all of them lie within the file) holds the CRC of
// its type and data; the IDAT chunks' data is joined.
bool chunk_sums_hold(std::span<const uint8_t> bytes, ChunkFindings& found) {
  size_t data_size = 0;
  for (size_t pos = sizeof signature;;) {
    const uint8_t* chunk = &bytes[pos];
    const uint32_t length = read_be32(chunk);
    if (crc32(chunk + 4, 4 + size_t(length)) != read_be32(chunk + 8 + length)) return false;
    if (chunk_is(chunk, "IDAT")) data_size += length;
    if (chunk_is(chunk, "IEND")) break;
    pos += chunk_overhead + length;
  }
  found.data.reserve(data_size);
  for (size_t pos = sizeof signature; !chunk_is(&bytes[pos], "IEND");) {
    const uint32_t length = read_be32(&bytes[pos]);
    if (chunk_is(&bytes[pos], "IDAT")) found.data.insert(found.data.end(), &bytes[pos + 8], &bytes[pos + 8 + length]);
    pos += chunk_overhead + length;
  }
  return true;
}

// The samples of a pixel of the header's colour type.
uint64_t samples_of(const PngHeader& header) {
  constexpr uint8_t samples_of_type[7] = {1, 0, 3, 1, 2, 0, 4};
  return header.colour_type < 7 ? samples_of_type[header.colour_type] : 4;
}

// The bytes of the filtered rows (a filter byte a row) of a picture that is
// not interlaced: what its data should inflate to.
uint64_t filtered_size(const PngHeader& header) {
  return uint64_t(header.height) * (1 + (uint64_t(header.width) * samples_of(header) * header.bit_depth + 7) / 8);
}

// The largest block that decoding this picture needs: its filtered rows
// (at most 8 bytes a pixel, 16-bit RGBA, and a filter byte a row) or its
// pixels as 4 bytes each, or the compressed data gathered, each twice over
// as buffers grow by doubling.
size_t allocation_limit_for(const PngHeader& header, size_t file_size) {
  const uint64_t rows = uint64_t(header.height) * (1 + 8 * uint64_t(header.width));
  const uint64_t pixels = 4 * uint64_t(header.width) * header.height;
  return size_t(2 * std::max({rows, pixels, uint64_t(file_size)}) + (1u << 20));
}

// The decoder counts its blocks in int: the filtered rows and the picture
// at the file's own depth (with an alpha channel added for a transparent
// colour) must each stay within INT_MAX bytes.
bool decoder_can_hold(const PngHeader& header, bool transparency) {
  const uint64_t out_samples =
      samples_of(header) + (transparency && (header.colour_type == 0 || header.colour_type == 2));
  const uint64_t picture = uint64_t(header.width) * header.height * out_samples * (header.bit_depth > 8 ? 2 : 1);
  return std::max(filtered_size(header), picture) <= uint64_t(INT_MAX);
}

}  // namespace

void FreePixels::operator()(uint8_t* p) const { stbi_image_free(p); }

bool is_png(std::span<const uint8_t> bytes) {
  return bytes.size() >= sizeof signature && std::equal(signature, signature + sizeof signature, bytes.begin());
}

PngStatus read_png_header(std::span<const uint8_t> bytes, PngHeader& header) {
  constexpr size_t header_end = sizeof signature + 8 + 13;
  if (bytes.size() < header_end) return PngStatus::damaged;
  const uint8_t* chunk = &bytes[sizeof signature];
  if (read_be32(chunk) != 13 || !chunk_is(chunk, "IHDR")) return PngStatus::damaged;
  header.width = read_be32(chunk + 8);
  header.height = read_be32(chunk + 12);
  header.colour_type = chunk[17];
  header.bit_depth = chunk[16];
  header.indexed = header.colour_type == colour_type_indexed;
  if (header.width == 0 || header.height == 0) return PngStatus::damaged;
  if (header.width > largest_png_side || header.height > largest_png_side) return PngStatus::too_large;
  if (uint64_t(header.width) * header.height > largest_png_pixels) return PngStatus::too_large;
  return PngStatus::read;
}

PngStatus decode_png(std::vector<uint8_t>& bytes, DecodedPng& png) {
  if (bytes.size() > size_t(INT_MAX)) return PngStatus::too_large;
  ChunkFindings chunks;
  if (!chunks_fit(bytes, chunks)) return PngStatus::damaged;
  const bool transparency = chunks.transparency;
  if (!decoder_can_hold(png.header, transparency)) return PngStatus::too_large;
  if (!chunk_sums_hold(bytes, chunks)) return PngStatus::damaged;
  // The decoder checks no sum: the data's Adler-32 is checked here, the
  // data inflated as the decoder will inflate it, and kept for it (unless
  // its stored blocks would pass the decoder's int count of the file).
  Inflated inflated;
  if (chunks.zlib_header) {
    limit_decoder_allocations(allocation_limit_for(png.header, bytes.size()));
    const InflateCheck check =
        check_inflated_sum(chunks.data.data(), chunks.data.size(), size_t(filtered_size(png.header)), &inflated);
    limit_decoder_allocations(SIZE_MAX);
    if (check == InflateCheck::no_memory) throw std::bad_alloc();
    if (check == InflateCheck::damaged) return PngStatus::damaged;
    if (bytes.size() + 3 * 256 + stored_stream_size(inflated.size) > uint64_t(INT_MAX)) inflated = Inflated{};
  }
  std::vector<uint8_t>().swap(chunks.data);
  if (!rebuild_for_decoder(bytes, inflated.bytes ? &inflated : nullptr, png.header.indexed, png.palette,
                           png.palette_alpha))
    return PngStatus::damaged;
  inflated = Inflated{};
  limit_decoder_allocations(allocation_limit_for(png.header, bytes.size()));
  int width = 0, height = 0, channels = 0;
  // Indices as one grey channel; colours as grey or RGB, with alpha only
  // where the picture can have transparent pixels (colour types 4 and 6
  // carry alpha).
  const bool alpha = transparency || (png.header.colour_type & 4) != 0;
  const bool grey = (png.header.colour_type & 2) == 0;
  const int wanted = png.header.indexed ? 1 : alpha ? 4 : grey ? 1 : 3;
  png.channels = wanted;
  png.pixels.reset(stbi_load_from_memory(bytes.data(), int(bytes.size()), &width, &height, &channels, wanted));
  std::vector<uint8_t>().swap(bytes);
  const bool refused = decoder_allocation_refused();
  const bool ran_out = decoder_ran_out_of_memory();
  limit_decoder_allocations(SIZE_MAX);
  if (!png.pixels) {
    const std::string_view reason = stbi_failure_reason() ? stbi_failure_reason() : "";
    if (refused) return PngStatus::damaged;  // more data than the picture can hold
    if (ran_out || reason == "outofmem") throw std::bad_alloc();
    return reason == "too large" ? PngStatus::too_large : PngStatus::damaged;
  }
  if (uint32_t(width) != png.header.width || uint32_t(height) != png.header.height)
    return PngStatus::damaged;
  return PngStatus::read;
}

namespace {

// The indices of an indexed picture, all in memory.
class PngIndices : public ImagePixels {
 public:
  PngIndices(const uint8_t* pixels, uint32_t width, uint32_t height)
      : pixels_(pixels), width_(width), height_(height) {}
  void read(RowSink sink, void* context) override {
    for (uint32_t y = 0; y < height_; ++y) sink(context, y, 0, pixels_ + size_t(y) * width_, width_);
  }
  void look_ahead(RowSink sink, void* context) override { read(sink, context); }

 private:
  const uint8_t* pixels_;
  uint32_t width_, height_;
};

class PngInput : public PictureInput {
 public:
  explicit PngInput(DecodedPng png) : png_(std::move(png)) {}
  const char* format_name() const override { return "png"; }
  // At most 65,535 each way, so the size fits 16 bits.
  uint16_t width() const override { return uint16_t(png_.header.width); }
  uint16_t height() const override { return uint16_t(png_.header.height); }
  InputFindings read_images(ImageSink& sink) override {
    const uint32_t width = png_.header.width, height = png_.header.height;
    SourceImage image;
    image.rect = ImageRect{0, 0, width, height};
    if (png_.header.indexed) {
      image.colours = ColourTable{png_.palette.data(), png_.palette.size(), png_.palette.size() / 3};
      for (size_t i = 0; i < png_.palette_alpha.size(); ++i) image.clear[i] = png_.palette_alpha[i] == 0;
      PngIndices indices(png_.pixels.get(), width, height);
      sink.take_image(image, &indices);
    } else {
      image.samples = png_.pixels.get();
      image.channels = png_.channels;
      sink.take_image(image, nullptr);
    }
    return InputFindings{1, false};
  }

 private:
  DecodedPng png_;
};

}  // namespace

std::unique_ptr<PictureInput> open_png(std::vector<uint8_t>& bytes, std::string& refusal) {
  DecodedPng png;
  PngStatus status = read_png_header(bytes, png.header);
  if (status == PngStatus::read) status = decode_png(bytes, png);
  if (status == PngStatus::read) return std::make_unique<PngInput>(std::move(png));
  if (status == PngStatus::damaged) {
    refusal = " not a png-file !\n";
  } else {
    char text[160];
    std::snprintf(text, sizeof text, " too large: a png-file of %lu*%lu pixels (at most 65535 each way, %lu in all) !\n",
                  static_cast<unsigned long>(png.header.width), static_cast<unsigned long>(png.header.height),
                  static_cast<unsigned long>(largest_png_pixels));
    refusal = text;
  }
  return nullptr;
}
