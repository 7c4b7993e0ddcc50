// The checksum tool's analysis and patched copy on the bytes of an image.
// The input stays as it was, the copy holds the image's bytes cut or filled
// to whole banks with the new checksum in place, and analysing the copy
// shows the same new and old checksum.
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "dorn_vik.hpp"
#include "fuzz_check.hpp"

namespace {

std::vector<uint8_t> read_all(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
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
  const std::vector<uint8_t> input = read_all(in);
  FUZZ_CHECK(input.size() == size && (size == 0 || std::equal(input.begin(), input.end(), data)));

  // The image starts behind a leading header when the header's block count
  // fits the file's size.
  const size_t start = run->has_header ? 512 : 0;
  FUZZ_CHECK(!run->has_header || (size >= 512 && (size - 512) / 8192 == size_t(data[0] | data[1] << 8)));
  const std::vector<uint8_t> copy = read_all(out);
  const size_t banks = run->bank_count > 1 ? size_t(run->bank_count) : 1;
  FUZZ_CHECK(copy.size() == banks * bank_size);
  uint16_t sum = 0;
  for (size_t k = 0; k < copy.size(); ++k) {
    const uint8_t expected = start + k < size ? data[start + k] : 0;
    if (k == 0x14E) {
      FUZZ_CHECK(copy[k] == uint8_t(run->new_crc >> 8));
    } else if (k == 0x14F) {
      FUZZ_CHECK(copy[k] == uint8_t(run->new_crc));
    } else {
      FUZZ_CHECK(copy[k] == expected);
      sum = uint16_t(sum + copy[k]);
    }
  }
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
