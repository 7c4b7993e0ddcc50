// The checksum tool's reading and analysis of a cartridge image, checked
// against a plain model: where the image starts, how many banks it has,
// the bytes that the copy holds and their sum. The image is built from the
// fuzzer's bytes, so that short inputs reach images of many banks and
// copier headers whose block count matches:
//   byte 0   bit 0: put a copier header with the right block count in front
//            bit 1: store size code (byte 0 >> 4) at 0x148
//   bytes 1-2  the image's length in units of 256 bytes (little-endian,
//            up to 256 KiB); the rest of the input, repeated, fills it
// Inputs of fewer than four bytes are images as they are. Nothing is
// written to any file.
#include <algorithm>
#include <cstdio>
#include <memory>
#include <vector>

#include "dorn_vik.hpp"
#include "fuzz_check.hpp"

namespace {

std::vector<uint8_t> build_image(const uint8_t* data, size_t size) {
  if (size < 4) return std::vector<uint8_t>(data, data + size);
  const bool copier_header = data[0] & 1;
  const size_t length = size_t((data[1] | data[2] << 8) % 1025) * 256;
  std::vector<uint8_t> image(length, 0);
  const uint8_t* fill = data + 3;
  const size_t fill_size = size - 3;
  for (size_t k = 0; k < length; ++k) image[k] = fill[k % fill_size];
  if ((data[0] & 2) && length > 0x148) image[0x148] = uint8_t(data[0] >> 4);
  if (!copier_header) return image;
  std::vector<uint8_t> file(leading_header_size, 0xAA);
  const size_t blocks = length / 8192;
  file[0] = uint8_t(blocks);
  file[1] = uint8_t(blocks >> 8);
  file.insert(file.end(), image.begin(), image.end());
  return file;
}

// Reads `bytes` as a stream that cannot tell its size.
std::unique_ptr<ChecksumRun> analyse(std::vector<uint8_t>& bytes) {
  static std::FILE* quiet = std::fopen("/dev/null", "w");
  auto run = std::make_unique<ChecksumRun>();
  run->messages = quiet;
  static uint8_t nothing = 0;
  std::FILE* stream = bytes.empty() ? fmemopen(&nothing, 0, "rb") : fmemopen(bytes.data(), bytes.size(), "rb");
  FUZZ_CHECK(stream);
  FUZZ_CHECK(read_image(*run, stream));
  std::fclose(stream);
  return run;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::vector<uint8_t> file = build_image(data, size);
  const std::unique_ptr<ChecksumRun> run = analyse(file);

  // The model.
  const size_t length = file.size();
  const uint16_t blocks = length >= 2 ? uint16_t(file[0] | file[1] << 8) : 0;
  const bool has_header = length >= 512 && (length - 512) / 8192 == blocks;
  FUZZ_CHECK(run->has_header == has_header);
  const size_t start = has_header ? 512 : 0;
  const uint8_t code = start + 0x148 < length ? file[start + 0x148] : 0;
  const size_t banks = code <= 8 ? size_t(2) << code : 0;
  FUZZ_CHECK(run->bank_count == int32_t(banks));
  std::vector<uint8_t> image(std::max<size_t>(banks, 1) * bank_size, 0);
  std::copy_n(file.begin() + long(std::min(start, length)), std::min(image.size(), length - std::min(start, length)),
              image.begin());
  const uint16_t old_crc = uint16_t(image[0x14E] << 8 | image[0x14F]);
  FUZZ_CHECK(run->old_crc == old_crc && run->old_complement == image[0x14D]);
  uint8_t complement = 0;
  for (size_t k = 0x100; k <= 0x14C; ++k) complement = uint8_t(complement + image[k]);
  FUZZ_CHECK(run->new_complement == complement);
  image[0x14E] = image[0x14F] = 0;
  uint16_t sum = 0;
  for (uint8_t byte : image) sum = uint16_t(sum + byte);
  FUZZ_CHECK(run->new_crc == sum);
  FUZZ_CHECK(run->image == image);

  // The patched copy's stored checksum is the one computed for it.
  image[0x14E] = uint8_t(sum >> 8);
  image[0x14F] = uint8_t(sum);
  const std::unique_ptr<ChecksumRun> again = analyse(image);
  if (!again->has_header) {
    FUZZ_CHECK(again->new_crc == sum);
    FUZZ_CHECK(again->old_crc == sum);
  }
  return 0;
}
