#include "dorn_vik.hpp"

#include <algorithm>
#include <array>

#include "command_line.hpp"
#include "dos.hpp"
#include "files.hpp"

namespace {

constexpr size_t size_code_offset = 0x148;
constexpr size_t complement_offset = 0x14D;
constexpr size_t checksum_high = 0x14E;
constexpr size_t checksum_low = 0x14F;
constexpr size_t complement_first = 0x100;
constexpr size_t complement_last = 0x14C;
constexpr size_t header_block_size = 8192;
// A file this long or longer can never carry a leading header: its block
// count would exceed the 65,535 that the header's 16 bits hold.
constexpr uint64_t never_headered = leading_header_size + (uint64_t(1) << 16) * header_block_size;

constexpr const char* usage_line = "dorn_vik <infile> [<outfile>]\n";
constexpr const char* help =
    "  <infile>   the cartridge image: banks of 16,384 bytes, maybe behind a\n"
    "             512-byte copier header\n"
    "  <outfile>  write a copy with the new checksum at 0x14E (without any copier\n"
    "             header, cut or filled to the banks of its size code)\n"
    "  --help     show this text;  --version  show the version\n";

// Reads until `bytes` holds `size` bytes or the stream ends; false when a
// read fails.
bool read_up_to(std::FILE* file, std::vector<uint8_t>& bytes, size_t size) {
  if (bytes.size() >= size) return true;
  const size_t old_size = bytes.size();
  bytes.resize(size);
  const size_t got = std::fread(bytes.data() + old_size, 1, size - old_size, file);
  bytes.resize(old_size + got);
  return !std::ferror(file);
}

// Counts the bytes left in the stream, reading them in small blocks and
// keeping none; stops at `enough`. False when a read fails.
bool count_rest(std::FILE* file, uint64_t& count, uint64_t enough) {
  std::array<uint8_t, 1 << 16> block;
  while (count < enough) {
    const size_t got = std::fread(block.data(), 1, block.size(), file);
    count += got;
    if (got < block.size()) return !std::ferror(file);
  }
  return true;
}

uint8_t byte_at(const std::vector<uint8_t>& bytes, size_t offset) {
  return offset < bytes.size() ? bytes[offset] : 0;
}

size_t copied_banks(int32_t bank_count) { return size_t(std::max<int32_t>(bank_count, 1)); }

uint16_t sum_bytes(const uint8_t* bytes, size_t count) {
  uint32_t wide = 0;  // up to 512 banks of 255s fits in 32 bits
  for (size_t i = 0; i < count; ++i) wide += bytes[i];
  return static_cast<uint16_t>(wide);  // wraps at 65,536
}

}  // namespace

int32_t banks_for_size_code(uint8_t size_code) {
  return size_code <= 8 ? int32_t(2) << size_code : 0;
}

bool read_image(ChecksumRun& run, std::FILE* file) {
  const int64_t regular_size = files::regular_file_size(file);
  // Bank 0 as it lies without and with a leading header; then as many bytes
  // as the larger of the two readings needs.
  std::vector<uint8_t> bytes;
  if (!read_up_to(file, bytes, leading_header_size + bank_size)) return false;
  const size_t plain = copied_banks(banks_for_size_code(byte_at(bytes, size_code_offset))) * bank_size;
  const size_t headered =
      leading_header_size +
      copied_banks(banks_for_size_code(byte_at(bytes, leading_header_size + size_code_offset))) * bank_size;
  if (!read_up_to(file, bytes, std::max(plain, headered))) return false;

  uint64_t size = uint64_t(regular_size);
  if (regular_size < 0) {
    size = bytes.size();
    if (!count_rest(file, size, never_headered)) return false;
  }

  // The header tells how many 8,192-byte blocks follow it; a file whose size
  // fits that count is taken to have one. Files shorter than 512 never do.
  const uint16_t blocks = uint16_t(byte_at(bytes, 0) | byte_at(bytes, 1) << 8);
  run.has_header = size >= leading_header_size && (size - leading_header_size) / header_block_size == blocks;
  if (run.has_header) bytes.erase(bytes.begin(), bytes.begin() + long(leading_header_size));

  run.bank_count = banks_for_size_code(byte_at(bytes, size_code_offset));
  bytes.resize(copied_banks(run.bank_count) * bank_size, 0);
  run.old_crc = uint16_t(bytes[checksum_high] << 8 | bytes[checksum_low]);
  run.old_complement = bytes[complement_offset];
  bytes[checksum_high] = 0;
  bytes[checksum_low] = 0;
  uint32_t complement = 0;
  for (size_t i = complement_first; i <= complement_last; ++i) complement += bytes[i];
  run.new_complement = uint8_t(complement);  // wraps at 256
  run.new_crc = sum_bytes(bytes.data(), bytes.size());
  run.image = std::move(bytes);
  return true;
}

bool analyse_image(ChecksumRun& run, const std::string& input_name) {
  std::FILE* file = std::fopen(input_name.c_str(), "rb");
  if (!file) {
    std::fprintf(run.messages, "Error opening %s\n", input_name.c_str());
    return false;
  }
  const bool read = read_image(run, file);
  std::fclose(file);
  if (!read) std::fprintf(run.messages, "Error reading %s\n", input_name.c_str());
  return read;
}

bool patch_image(ChecksumRun& run, const std::string& output_name) {
  std::FILE* out = std::fopen(output_name.c_str(), "wb");
  if (!out) {
    std::fprintf(run.messages, "Error opening %s\n", output_name.c_str());
    return false;
  }
  run.image[checksum_high] = uint8_t(run.new_crc >> 8);
  run.image[checksum_low] = uint8_t(run.new_crc);
  const bool written = std::fwrite(run.image.data(), 1, run.image.size(), out) == run.image.size();
  const bool closed = std::fclose(out) == 0;
  if (!written || !closed) {
    std::fprintf(run.messages, "Error writing %s\n", output_name.c_str());
    return false;
  }
  return true;
}

namespace {

int check_and_copy(const std::vector<std::string>& arguments, std::FILE* messages) {
  ChecksumRun run;
  run.messages = messages;
  const std::string& input_name = arguments[1];
  if (!analyse_image(run, input_name)) return 1;
  std::fprintf(messages, "new CRC:%.4X Complement:%.2X\nold CRC:%.4X Complement:%.2X\n",
               unsigned(run.new_crc), unsigned(run.new_complement), unsigned(run.old_crc),
               unsigned(run.old_complement));
  if (arguments.size() < 3) return 0;
  const std::string& output_name = arguments[2];
  // One file under two names would be emptied before it is written.
  if (dos::equal_ignoring_case(input_name, output_name) || files::same_file(input_name, output_name)) {
    std::fprintf(messages, "Files MUST be different !\n");
    return 1;
  }
  if (!patch_image(run, output_name)) return 1;
  std::fprintf(messages, "CRC patched !\n");
  return 0;
}

}  // namespace

int run_dorn_vik(const std::vector<std::string>& arguments, std::FILE* messages) {
  if (command_line::answer_help_or_version({"dorn_vik", usage_line, help}, arguments, messages)) return 0;
  if (arguments.size() < 2) {
    std::fputs(usage_line, messages);
    return 1;
  }
  return command_line::reporting_memory(messages, [&] { return check_and_copy(arguments, messages); });
}
