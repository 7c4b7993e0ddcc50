// The LZW decoder alone: the first byte gives the minimum code size, the
// second the colour bits (bits 0-2) and the size class (bits 3-7), the rest
// is image data, decoded twice in a row as two images would be. The pixels
// must be those of the tests' plain model of the decoder (lzw_model.hpp),
// every one within the colour mask, and the tables that carry over to the
// next image those of the model.
//
// Work grows with the pixels put out, and a few hundred codes can stand for
// millions of them, so pictures are kept small by default: the data is cut
// where the model's pixels, both images together, pass the class's budget.
// Size class 31 (one input in 32) has a large budget and its data repeated
// to 6 KiB, enough codes to fill the whole table.
#include <algorithm>
#include <memory>
#include <vector>

#include "fuzz_check.hpp"
#include "lzw_decoder.hpp"
#include "lzw_model.hpp"

namespace {

constexpr size_t small_pixels = size_t(1) << 12;  // two images of 45 x 45
constexpr size_t large_pixels = size_t(1) << 16;  // two of 181 x 181
constexpr size_t large_data = 6144;
constexpr uint8_t large_class = 31;

struct Pixels {
  uint8_t mask;
  std::vector<uint8_t> values;
};

void collect(void* context, const uint8_t* pixels, size_t count) {
  auto& p = *static_cast<Pixels*>(context);
  p.values.insert(p.values.end(), pixels, pixels + count);
}

bool within_mask(const Pixels& p) {
  return std::all_of(p.values.begin(), p.values.end(), [&](uint8_t v) { return v <= p.mask; });
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  const uint8_t min_code_size = uint8_t(data[0] % (largest_min_code_size + 1));
  const uint8_t colour_mask = uint8_t((1u << ((data[1] & 7) + 1)) - 1);
  const bool large = (data[1] >> 3) == large_class;
  std::vector<uint8_t> image(data + 2, data + size);
  if (large && !image.empty())
    for (size_t k = 0; image.size() < large_data; ++k) image.push_back(image[k]);
  const size_t budget = large ? large_pixels : small_pixels;

  // The model first: it tells where to cut the data so that the pixels
  // stay within the budget. Each try cuts more.
  std::vector<uint8_t> wanted[2];
  std::unique_ptr<LzwModel> model;
  for (bool within = false; !within;) {
    model = std::make_unique<LzwModel>();
    size_t total = 0, stop = image.size();
    within = true;
    for (auto& w : wanted) {
      w.clear();
      within = within && model->decode(min_code_size, colour_mask, image.data(), image.size(), budget - total, w, stop);
      total += w.size();
    }
    if (!within) image.resize(std::min(stop, image.size() - 1));
  }

  auto decoder = std::make_unique<LzwDecoder>();
  for (const auto& w : wanted) {
    Pixels pixels{colour_mask, {}};
    pixels.values.reserve(w.size());
    init_decoder(*decoder, min_code_size);
    decode_image_data(*decoder, image.data(), image.size(), colour_mask, collect, &pixels);
    FUZZ_CHECK(decoder->lengths_end <= 4096);
    FUZZ_CHECK(within_mask(pixels));
    FUZZ_CHECK(pixels.values == w);
  }
  // What the next image would start from: the model's tables.
  FUZZ_CHECK(std::equal(decoder->prefix_table.begin(), decoder->prefix_table.end(), model->prefix.begin()));
  FUZZ_CHECK(std::equal(decoder->suffix_table.begin(), decoder->suffix_table.end(), model->suffix.begin()));
  return 0;
}
