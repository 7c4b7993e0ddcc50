// The LZW decoder alone: the first byte gives the minimum code size, the
// second the colour bits, the rest is image data, decoded twice in a row as
// two images would be. The pixels must be those of a plain model of the
// decoder written here, every one within the colour mask, and those of the
// decoder's own plain walk.
#include <algorithm>
#include <memory>
#include <vector>

#include "fuzz_check.hpp"
#include "lzw_decoder.hpp"

namespace {

struct Pixels {
  uint8_t mask;
  std::vector<uint8_t> values;
};

void collect(void* context, const uint8_t* pixels, size_t count) {
  auto& p = *static_cast<Pixels*>(context);
  for (size_t k = 0; k < count; ++k) FUZZ_CHECK(pixels[k] <= p.mask);
  p.values.insert(p.values.end(), pixels, pixels + count);
}

// The decoder as a plain model: codes read bit by bit, a string gathered
// in a vector of at most 4,097 values, tables that carry over.
struct Model {
  uint16_t prefix[4096] = {};
  uint8_t suffix[4096] = {};
  uint8_t first_pixel = 0;
  uint32_t previous = 0;
  std::vector<uint8_t> string;

  std::vector<uint8_t> decode(uint32_t m, uint32_t mask, const uint8_t* data, size_t size) {
    std::vector<uint8_t> out;
    const uint32_t clear = 1u << m, end = clear + 1, first_free = clear + 2;
    const uint32_t last_root = std::min(mask, clear - 1);
    uint32_t width = m + 1, next = first_free;
    bool after_clear = true;
    for (uint64_t bit = 0; bit < uint64_t(size) * 8;) {
      uint32_t code = 0;
      for (uint32_t k = 0; k < width; ++k, ++bit)
        if (bit / 8 < size && (data[bit / 8] >> (bit % 8) & 1)) code |= 1u << k;
      if (code == end) break;
      if (code == clear) {
        width = m + 1;
        next = first_free;
        after_clear = true;
        continue;
      }
      if (after_clear) {
        after_clear = false;
        previous = code;
        first_pixel = uint8_t(code & mask);
        out.push_back(first_pixel);
        continue;
      }
      string.clear();  // last pixel first
      uint32_t cur = code;
      if (code >= next) {
        cur = previous;
        string.push_back(first_pixel);
      }
      while (cur > last_root && string.size() < 4096) {
        string.push_back(suffix[cur]);
        cur = prefix[cur];
      }
      first_pixel = uint8_t(cur & mask);
      string.push_back(first_pixel);
      out.insert(out.end(), string.rbegin(), string.rend());
      if (next < 4096) {
        prefix[next] = uint16_t(previous);
        suffix[next] = first_pixel;
      }
      ++next;
      previous = code;
      if (next >= (1u << width) && width < 12) ++width;
    }
    return out;
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  const uint8_t min_code_size = uint8_t(data[0] % (largest_min_code_size + 1));
  const uint8_t colour_mask = uint8_t((1u << ((data[1] & 7) + 1)) - 1);
  auto decoder = std::make_unique<LzwDecoder>();
  auto plain = std::make_unique<LzwDecoder>();
  auto model = std::make_unique<Model>();
  for (int image = 0; image < 2; ++image) {
    Pixels pixels{colour_mask, {}}, walked{colour_mask, {}};
    init_decoder(*decoder, min_code_size);
    decode_image_data(*decoder, data + 2, size - 2, colour_mask, collect, &pixels);
    FUZZ_CHECK(decoder->next_code <= 4096 && decoder->code_size <= 12);
    FUZZ_CHECK(pixels.values == model->decode(min_code_size, colour_mask, data + 2, size - 2));
    // The plain walk gives the same.
    init_decoder(*plain, min_code_size);
    decode_image_data_plain(*plain, data + 2, size - 2, colour_mask, collect, &walked);
    FUZZ_CHECK(walked.values == pixels.values);
  }
  return 0;
}
