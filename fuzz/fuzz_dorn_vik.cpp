// The checksum tool on a cartridge image, checked against a plain model:
// where the image starts, how many banks it has, the bytes that the copy
// holds and their sum. The image is read twice: from memory, as a stream
// that cannot tell its size (the copy is then held whole), and by the whole
// program from a file in a folder of its own, with a copy to write there
// (a regular input streamed into a regular output, as real files go). A
// copy that is written is the model's patched image, byte for byte.
//
// The image is built from the fuzzer's bytes, so that short inputs reach
// images of many banks and copier headers whose block count matches:
//   byte 0   bit 0: put a copier header with the right block count in front
//            bit 1: store size code (byte 0 >> 4) at 0x148
//            bits 2-3: 3, with bits 5-7 of byte 2 all set, for a large image
//            (one input in 32)
//   bytes 1-2  the image's length in units of 256 bytes (little-endian, 12
//            bits: up to 32 KiB, or 256 KiB when large); the rest of the
//            input, repeated, fills it
//   byte 2   bit 4: --fix-header; bits 5-7: 1 for an older, longer file
//            under the copy's name before the run, 2 for a run with
//            --check (a report, no copy) in place of the copy
// One input in four (byte 1's low bits 0) also has its header made whole
// with --fix, --pad and fields that fit, as a copy and in place, and must
// then pass --check (unless the copy's first bytes make it read as one
// behind a copier header). Inputs of fewer than four bytes are images as they are. Work grows with
// the copy's length, so an image whose size code asks for more than 4 banks
// (64 KiB) is left out unless it is large, and more than 16 banks (256 KiB,
// size codes 4 to 8) are left out always.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <system_error>
#include <vector>

#include "dorn_vik.hpp"
#include "fuzz_check.hpp"

namespace {

constexpr size_t small_units = 128;   // 32 KiB
constexpr size_t large_units = 1024;  // 256 KiB
constexpr size_t small_banks = 4;
constexpr size_t large_banks = 16;
constexpr size_t stale_size = 70000;  // longer than any small copy

struct Shape {
  bool large = false;
  bool fix_header = false;
  bool stale_copy = false;
  bool check = false;
};

std::vector<uint8_t> build_image(const uint8_t* data, size_t size, Shape& shape) {
  if (size < 4) return std::vector<uint8_t>(data, data + size);
  const bool copier_header = data[0] & 1;
  shape.large = (data[0] >> 2 & 3) == 3 && (data[2] >> 5) == 7;
  shape.fix_header = data[2] & 0x10;
  shape.stale_copy = (data[2] >> 5) == 1;
  shape.check = (data[2] >> 5) == 2;
  const size_t units = size_t(data[1] | (data[2] & 0x0F) << 8) % ((shape.large ? large_units : small_units) + 1);
  const size_t length = units * 256;
  // The fill once, then doubled: every copy starts at a multiple of its
  // length, so byte k is fill[k % fill_size].
  std::vector<uint8_t> image(length, 0);
  const size_t fill_size = size - 3;
  std::copy_n(data + 3, std::min(fill_size, length), image.begin());
  for (size_t have = fill_size; have < length; have *= 2)
    std::copy_n(image.begin(), std::min(have, length - have), image.begin() + long(have));
  if ((data[0] & 2) && length > 0x148) image[0x148] = uint8_t(data[0] >> 4);
  if (!copier_header) return image;
  std::vector<uint8_t> file(leading_header_size, 0xAA);
  const size_t blocks = length / 8192;
  file[0] = uint8_t(blocks);
  file[1] = uint8_t(blocks >> 8);
  file.insert(file.end(), image.begin(), image.end());
  return file;
}

std::FILE* quiet() {
  static std::FILE* null = std::fopen("/dev/null", "w");
  FUZZ_CHECK(null);
  return null;
}

// Reads `bytes` as a stream that cannot tell its size.
std::unique_ptr<ChecksumRun> analyse(std::vector<uint8_t>& bytes) {
  auto run = std::make_unique<ChecksumRun>();
  run->messages = quiet();
  static uint8_t nothing = 0;
  std::FILE* stream = bytes.empty() ? fmemopen(&nothing, 0, "rb") : fmemopen(bytes.data(), bytes.size(), "rb");
  FUZZ_CHECK(stream);
  FUZZ_CHECK(read_image(*run, stream));
  std::fclose(stream);
  return run;
}

// A folder of this process's own, made once and removed at the end.
class Folder {
 public:
  Folder() {
    for (const char* base : {"/dev/shm", "/tmp"}) {
      std::string pattern = std::string(base) + "/fuzz_dorn_vik.XXXXXX";
      if (mkdtemp(pattern.data())) {
        path_ = pattern;
        return;
      }
    }
    FUZZ_CHECK(!"no temporary folder");
  }
  ~Folder() {
    std::error_code error;
    std::filesystem::remove_all(path_, error);
  }
  std::string name(const char* file) const { return path_ + "/" + file; }
  // The names in the folder, sorted.
  std::vector<std::string> names() const {
    std::vector<std::string> all;
    for (const auto& entry : std::filesystem::directory_iterator(path_)) all.push_back(entry.path().filename());
    std::sort(all.begin(), all.end());
    return all;
  }

 private:
  std::string path_;
};

const Folder& folder() {
  static const Folder shared;
  return shared;
}

void write_file(const std::string& name, const uint8_t* bytes, size_t size) {
  std::FILE* file = std::fopen(name.c_str(), "wb");
  FUZZ_CHECK(file);
  FUZZ_CHECK(size == 0 || std::fwrite(bytes, 1, size, file) == size);
  FUZZ_CHECK(std::fclose(file) == 0);
}

// The file's bytes; false when it does not exist.
bool read_file(const std::string& name, std::vector<uint8_t>& bytes) {
  std::FILE* file = std::fopen(name.c_str(), "rb");
  if (!file) return false;
  bytes.clear();
  uint8_t block[1 << 16];
  for (size_t got; (got = std::fread(block, 1, sizeof block, file)) > 0;) bytes.insert(bytes.end(), block, block + got);
  FUZZ_CHECK(!std::ferror(file));
  std::fclose(file);
  return true;
}

uint16_t sum_of(const std::vector<uint8_t>& bytes) {
  uint16_t sum = 0;
  for (uint8_t byte : bytes) sum = uint16_t(sum + byte);
  return sum;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Shape shape;
  std::vector<uint8_t> file = build_image(data, size, shape);

  // The model.
  const size_t length = file.size();
  const uint16_t blocks = length >= 2 ? uint16_t(file[0] | file[1] << 8) : 0;
  const bool has_header = length >= 512 && (length - 512) / 8192 == blocks;
  const size_t start = has_header ? 512 : 0;
  const uint8_t code = start + 0x148 < length ? file[start + 0x148] : 0;
  const size_t banks = code <= 8 ? size_t(2) << code : 0;
  if (banks > (shape.large ? large_banks : small_banks)) return 0;
  std::vector<uint8_t> image(std::max<size_t>(banks, 1) * bank_size, 0);
  std::copy_n(file.begin() + long(std::min(start, length)), std::min(image.size(), length - std::min(start, length)),
              image.begin());
  const uint16_t old_crc = uint16_t(image[0x14E] << 8 | image[0x14F]);
  uint8_t complement = 0;
  for (size_t k = 0x100; k <= 0x14C; ++k) complement = uint8_t(complement + image[k]);
  image[0x14E] = image[0x14F] = 0;
  const uint16_t sum = sum_of(image);

  // Read from memory, held whole.
  const std::unique_ptr<ChecksumRun> run = analyse(file);
  FUZZ_CHECK(run->has_header == has_header);
  FUZZ_CHECK(run->bank_count == int32_t(banks));
  FUZZ_CHECK(run->old_crc == old_crc && run->old_complement == image[0x14D]);
  FUZZ_CHECK(run->new_complement == complement);
  FUZZ_CHECK(run->new_crc == sum);
  FUZZ_CHECK(run->image == image);
  // The bytes past the banks, and whether they repeat the banks (an
  // overdump) or are data that the copy leaves out.
  const size_t body = length - std::min(start, length);
  FUZZ_CHECK(run->image_length == body);
  const size_t past = body > image.size() ? body - image.size() : 0;
  FUZZ_CHECK(run->bytes_past == past);
  bool repeats = true;
  for (size_t k = 0; k < past && repeats; ++k)
    repeats = file[start + image.size() + k] == file[start + k % image.size()];
  FUZZ_CHECK(run->past_repeats == repeats);

  // The patched copy: the new checksum at 0x14E, and with --fix-header the
  // boot ROM's header checksum at 0x14D first (which the sum counts).
  std::vector<uint8_t> patched = image;
  if (shape.fix_header) {
    uint8_t x = 0;
    for (size_t k = 0x134; k <= 0x14C; ++k) x = uint8_t(x - patched[k] - 1);
    patched[0x14D] = x;
  }
  const uint16_t patched_sum = shape.fix_header ? sum_of(patched) : sum;
  patched[0x14E] = uint8_t(patched_sum >> 8);
  patched[0x14F] = uint8_t(patched_sum);
  // Its stored checksum is the one computed for it.
  const std::unique_ptr<ChecksumRun> again = analyse(patched);
  if (!again->has_header) {
    FUZZ_CHECK(again->new_crc == patched_sum);
    FUZZ_CHECK(again->old_crc == patched_sum);
  }

  // The whole program on files: the copy streamed as the image is read.
  const std::string input = folder().name("image.gb"), output = folder().name("copy.gb");
  write_file(input, file.data(), file.size());
  std::remove(output.c_str());
  std::vector<uint8_t> stale;
  if (shape.stale_copy) {
    stale.assign(stale_size, 0xEE);
    write_file(output, stale.data(), stale.size());
  }
  std::vector<std::string> arguments{"dorn_vik"};
  if (shape.fix_header) arguments.push_back("--fix-header");
  if (shape.check) arguments.push_back("--check");
  arguments.push_back(input);
  if (!shape.check) arguments.push_back(output);
  const int status = run_dorn_vik(arguments, quiet());
  FUZZ_CHECK(status == 0 || status == 1);
  std::vector<uint8_t> copy;
  const bool copied = read_file(output, copy) && !(shape.stale_copy && copy == stale);
  if (shape.check) {
    // Both stored checksums right: the sum, and the boot ROM's header
    // checksum at 0x14D.
    uint8_t header = 0;
    for (size_t k = 0x134; k <= 0x14C; ++k) header = uint8_t(header - image[k] - 1);
    FUZZ_CHECK(status != 0 || (old_crc == sum && image[0x14D] == header));
    FUZZ_CHECK(!copied);
  } else {
    FUZZ_CHECK(status != 0 || copied);
  }
  if (copied) FUZZ_CHECK(copy == patched);
  // The input is never changed, and nothing but it and the copy is left.
  std::vector<uint8_t> input_after;
  FUZZ_CHECK(read_file(input, input_after) && input_after == file);
  const std::vector<std::string> left = folder().names();
  const bool copy_left = read_file(output, copy);
  FUZZ_CHECK(left == (copy_left ? std::vector<std::string>{"copy.gb", "image.gb"} : std::vector<std::string>{"image.gb"}));

  // A header made whole: with the logo, both checksums, the padding, a
  // mapper and RAM that fit, and flags that the check accepts, every image
  // of a cartridge header's length passes --check, as a copy and written
  // over in place. One input in four, for the fuzzer's speed.
  if (size >= 2 && (data[1] & 3) == 0 && length - start >= 0x150) {
    const std::vector<std::string> fix{"--fix", "--pad", "--mbc=ROM", "--ram=0", "--cgb=compatible", "--old-licensee=0x33"};
    std::vector<std::string> to_copy{"dorn_vik"};
    to_copy.insert(to_copy.end(), fix.begin(), fix.end());
    to_copy.insert(to_copy.end(), {input, output});
    FUZZ_CHECK(run_dorn_vik(to_copy, quiet()) == 0);
    // A copy whose first two bytes count its 8 KiB blocks past 512 reads as
    // one behind a copier header, by the rule that finds such headers.
    std::vector<uint8_t> made;
    FUZZ_CHECK(read_file(output, made) && made.size() >= 0x150);
    const size_t blocks_named = size_t(made[0] | made[1] << 8);
    const bool reads_as_headered = made.size() >= 512 && (made.size() - 512) / 8192 == blocks_named;
    FUZZ_CHECK(reads_as_headered || run_dorn_vik({"dorn_vik", "--check", output}, quiet()) == 0);
    std::vector<std::string> in_place{"dorn_vik"};
    in_place.insert(in_place.end(), fix.begin(), fix.end());
    in_place.insert(in_place.end(), {"--in-place", input});
    FUZZ_CHECK(run_dorn_vik(in_place, quiet()) == 0);
    std::vector<uint8_t> fixed_copy, fixed_in_place;
    FUZZ_CHECK(read_file(output, fixed_copy) && read_file(input, fixed_in_place) && fixed_copy == fixed_in_place);
    FUZZ_CHECK(folder().names() == (std::vector<std::string>{"copy.gb", "image.gb"}));
  }
  return 0;
}
