// The LZW decoder alone: the first byte gives the minimum code size, the
// second the colour bits, the rest is image data, decoded twice in a row as
// two images would be. Every pixel is within the colour mask, and no code
// yields more pixels than the output stack holds.
#include <memory>
#include <vector>

#include "fuzz_check.hpp"
#include "lzw_decoder.hpp"

namespace {

struct Pixels {
  uint8_t mask;
  size_t count = 0;
};

void check_pixels(void* context, const uint8_t* pixels, size_t count) {
  auto& p = *static_cast<Pixels*>(context);
  for (size_t k = 0; k < count; ++k) FUZZ_CHECK(pixels[k] <= p.mask);
  p.count += count;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  const uint8_t min_code_size = uint8_t(data[0] % (largest_min_code_size + 1));
  const uint8_t colour_mask = uint8_t((1u << ((data[1] & 7) + 1)) - 1);
  auto decoder = std::make_unique<LzwDecoder>();
  const size_t codes = (size - 2) * 8 / (min_code_size + 1u) + 1;
  for (int image = 0; image < 2; ++image) {
    Pixels pixels{colour_mask};
    init_decoder(*decoder, min_code_size);
    decode_image_data(*decoder, data + 2, size - 2, colour_mask, check_pixels, &pixels);
    FUZZ_CHECK(pixels.count <= codes * output_stack_size);
    FUZZ_CHECK(decoder->next_code <= 4096 && decoder->code_size <= 12);
  }
  return 0;
}
