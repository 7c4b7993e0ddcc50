// The checksum tool's analysis and patched copy on the bytes of an image.
// The input stays as it was, the copy holds the image's bytes cut or filled
// to whole banks with the new checksum in place, and analysing the copy
// shows the same new and old checksum.
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "dorn_vik.hpp"
#include "fuzz_check.hpp"

namespace {

// The whole file, in a buffer kept from run to run.
const std::vector<uint8_t>& read_all(const std::string& path) {
  static std::vector<uint8_t> bytes;
  bytes.clear();
  std::FILE* f = std::fopen(path.c_str(), "rb");
  FUZZ_CHECK(f);
  uint8_t block[65536];
  for (size_t n; (n = std::fread(block, 1, sizeof block, f)) > 0;) bytes.insert(bytes.end(), block, block + n);
  std::fclose(f);
  return bytes;
}

bool all_zero(const uint8_t* bytes, size_t count) {
  static const uint8_t zeros[4096] = {};
  for (; count > 0;) {
    const size_t n = count < sizeof zeros ? count : sizeof zeros;
    if (std::memcmp(bytes, zeros, n) != 0) return false;
    bytes += n;
    count -= n;
  }
  return true;
}

std::string scratch(const char* name) {
  const std::filesystem::path shm("/dev/shm");
  const std::filesystem::path dir = std::filesystem::exists(shm) ? shm : std::filesystem::temp_directory_path();
  return (dir / ("dorn_vik_fuzz_" + std::to_string(getpid()) + name)).string();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const std::string in = scratch(".gb");
  static const std::string out = scratch(".out");
  static std::FILE* quiet = std::fopen("/dev/null", "w");
  {
    std::ofstream f(in, std::ios::binary | std::ios::trunc);
    f.write(reinterpret_cast<const char*>(data), std::streamsize(size));
  }
  auto run = std::make_unique<ChecksumRun>();
  run->messages = quiet;
  FUZZ_CHECK(analyse_image(*run, in));
  FUZZ_CHECK(patch_image(*run, in, out));
  const std::vector<uint8_t>& input = read_all(in);
  FUZZ_CHECK(input.size() == size && (size == 0 || std::memcmp(input.data(), data, size) == 0));

  // The image starts behind a leading header when the header's block count
  // fits the file's size.
  const size_t start = run->has_header ? 512 : 0;
  FUZZ_CHECK(!run->has_header || (size >= 512 && (size - 512) / 8192 == size_t(data[0] | data[1] << 8)));
  const std::vector<uint8_t>& copy = read_all(out);
  const size_t banks = run->bank_count > 1 ? size_t(run->bank_count) : 1;
  FUZZ_CHECK(copy.size() == banks * bank_size);
  // The image's bytes, then zero bytes, but for the checksum at 0x14E.
  const size_t present = size > start ? std::min(size - start, copy.size()) : 0;
  std::vector<uint8_t> image(data + start, data + start + present);
  image.resize(std::max<size_t>(present, 0x150), 0);
  FUZZ_CHECK(copy[0x14E] == uint8_t(run->new_crc >> 8) && copy[0x14F] == uint8_t(run->new_crc));
  FUZZ_CHECK(std::memcmp(copy.data(), image.data(), 0x14E) == 0);
  FUZZ_CHECK(std::memcmp(copy.data() + 0x150, image.data() + 0x150, std::min(image.size(), copy.size()) - 0x150) == 0);
  FUZZ_CHECK(all_zero(copy.data() + image.size(), copy.size() - std::min(image.size(), copy.size())));
  uint16_t sum = 0;
  for (size_t k = 0; k < image.size(); ++k)
    if (k != 0x14E && k != 0x14F) sum = uint16_t(sum + image[k]);
  FUZZ_CHECK(sum == run->new_crc);

  const uint16_t new_crc = run->new_crc;
  auto again = std::make_unique<ChecksumRun>();
  again->messages = quiet;
  FUZZ_CHECK(analyse_image(*again, out));
  if (!again->has_header) {
    FUZZ_CHECK(again->new_crc == new_crc);
    FUZZ_CHECK(again->old_crc == new_crc);
  }
  return 0;
}
