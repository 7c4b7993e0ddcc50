#include "png_writer.hpp"

#include <algorithm>
#include <array>
#include <memory>

#include "png_sums.hpp"

namespace {

// Bits in the order deflate packs them: the first bit into the lowest.
class Bits {
 public:
  explicit Bits(std::vector<uint8_t>& out) : out_(out) {}
  void put(uint32_t value, unsigned count) {
    bits_ |= uint64_t(value) << count_;
    count_ += count;
    while (count_ >= 8) {
      out_.push_back(uint8_t(bits_));
      bits_ >>= 8;
      count_ -= 8;
    }
  }
  void flush() {
    if (count_ > 0) out_.push_back(uint8_t(bits_));
    bits_ = 0;
    count_ = 0;
  }

 private:
  std::vector<uint8_t>& out_;
  uint64_t bits_ = 0;
  unsigned count_ = 0;
};

// A Huffman code, which deflate stores from its highest bit, as the bits
// go into the stream.
constexpr uint16_t reversed(uint16_t code, unsigned count) {
  uint16_t out = 0;
  for (unsigned k = 0; k < count; ++k) out = uint16_t(out | ((code >> k) & 1u) << (count - 1 - k));
  return out;
}

struct Code {
  uint16_t bits;
  uint8_t count;
};

// The fixed codes of the 288 literal/length symbols.
constexpr std::array<Code, 288> fixed_codes = [] {
  std::array<Code, 288> codes{};
  for (unsigned s = 0; s < 288; ++s) {
    if (s < 144)
      codes[s] = {reversed(uint16_t(0x30 + s), 8), 8};
    else if (s < 256)
      codes[s] = {reversed(uint16_t(0x190 + s - 144), 9), 9};
    else if (s < 280)
      codes[s] = {reversed(uint16_t(s - 256), 7), 7};
    else
      codes[s] = {reversed(uint16_t(0xC0 + s - 280), 8), 8};
  }
  return codes;
}();

void put_symbol(Bits& bits, unsigned symbol) { bits.put(fixed_codes[symbol].bits, fixed_codes[symbol].count); }

unsigned log2_of(uint32_t v) {
  unsigned l = 0;
  while (v >>= 1) ++l;
  return l;
}

// A match of `length` (3 to 258) bytes `distance` (1 to 32,768) back.
void put_match(Bits& bits, unsigned length, unsigned distance) {
  if (length == 258) {
    put_symbol(bits, 285);
  } else if (length < 11) {
    put_symbol(bits, 254 + length);
  } else {
    const unsigned v = length - 3, l = log2_of(v);
    put_symbol(bits, 257 + 4 * (l - 1) + ((v >> (l - 2)) & 3u));
    bits.put(v & ((1u << (l - 2)) - 1), l - 2);
  }
  const unsigned v = distance - 1;
  if (v < 4) {
    bits.put(reversed(uint16_t(v), 5), 5);
  } else {
    const unsigned l = log2_of(v);
    bits.put(reversed(uint16_t(2 * l + ((v >> (l - 1)) & 1u)), 5), 5);
    bits.put(v & ((1u << (l - 1)) - 1), l - 1);
  }
}

constexpr unsigned hash_bits = 15;
constexpr size_t window = 32768, shortest = 3, longest = 258;

uint32_t hash_at(const uint8_t* p) {
  const uint32_t v = uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16;
  return (v * 2654435761u) >> (32 - hash_bits);
}

void put_be32(std::vector<uint8_t>& out, uint32_t v) {
  for (int shift = 24; shift >= 0; shift -= 8) out.push_back(uint8_t(v >> shift));
}

void put_chunk(std::vector<uint8_t>& out, const char* type, const uint8_t* data, size_t size) {
  put_be32(out, uint32_t(size));
  const size_t start = out.size();
  out.insert(out.end(), type, type + 4);
  if (size > 0) out.insert(out.end(), data, data + size);
  put_be32(out, crc32(out.data() + start, size + 4));
}

}  // namespace

std::vector<uint8_t> zlib_compress(const uint8_t* data, size_t size) {
  std::vector<uint8_t> out{0x78, 0x01};
  // Noise takes 9 bits a byte at worst: room for it from the start.
  out.reserve(size + size / 8 + 64);
  Bits bits(out);
  bits.put(1, 1);  // the last block
  bits.put(1, 2);  // of the fixed codes
  // The last place each hash was seen, plus 1 (0: not seen), within the
  // last 4 GiB: older places are too far to match anyway.
  const auto last = std::make_unique<uint32_t[]>(size_t(1) << hash_bits);  // zeroed
  size_t at = 0;
  while (at < size) {
    size_t length = 0, distance = 0;
    if (size - at >= shortest) {
      const uint32_t h = hash_at(data + at);
      // Places are kept in 32 bits: one seen 4 GiB before shows as nearer,
      // and is taken only where its bytes match.
      const uint32_t seen = last[h];
      last[h] = uint32_t(at + 1);
      const size_t from = (at & ~size_t(0xFFFFFFFF)) | (seen - 1);
      if (seen != 0 && from < at && at - from <= window) {
        const size_t most = std::min(longest, size - at);
        while (length < most && data[from + length] == data[at + length]) ++length;
        distance = at - from;
      }
    }
    if (length >= shortest) {
      put_match(bits, unsigned(length), unsigned(distance));
      // The places inside the match are hashed too, for the matches after it.
      for (size_t k = at + 1; k < at + length && size - k >= shortest; ++k) last[hash_at(data + k)] = uint32_t(k + 1);
      at += length;
    } else {
      put_symbol(bits, data[at]);
      ++at;
    }
  }
  put_symbol(bits, 256);
  bits.flush();
  put_be32(out, adler32(data, size));
  return out;
}

std::vector<uint8_t> encode_png(const PngRows& picture) {
  static constexpr uint8_t signature[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  std::vector<uint8_t> png(std::begin(signature), std::end(signature));
  std::vector<uint8_t> header;
  put_be32(header, picture.width);
  put_be32(header, picture.height);
  const bool indexed = picture.bit_depth == 8;
  header.insert(header.end(), {picture.bit_depth, uint8_t(indexed ? 3 : 0), 0, 0, 0});
  put_chunk(png, "IHDR", header.data(), header.size());
  if (indexed) put_chunk(png, "PLTE", picture.colours.data(), picture.colours.size());
  const std::vector<uint8_t> data = zlib_compress(picture.rows.data(), picture.rows.size());
  put_chunk(png, "IDAT", data.data(), data.size());
  put_chunk(png, "IEND", nullptr, 0);
  return png;
}
