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
constexpr size_t header_checksum_first = 0x134;
constexpr size_t header_checksum_last = 0x14C;
constexpr size_t header_block_size = 8192;
constexpr size_t banks_a_chunk = 4;
// A file this long or longer can never carry a leading header: its block
// count would exceed the 65,535 that the header's 16 bits hold.
constexpr uint64_t never_headered = leading_header_size + (uint64_t(1) << 16) * header_block_size;

constexpr const char* usage_line = "dorn_vik <infile> [<outfile>]\n";
constexpr const char* help =
    "  <infile>      the cartridge image: banks of 16,384 bytes, maybe behind a\n"
    "                512-byte copier header\n"
    "  <outfile>     write a copy with the new checksum at 0x14E (without any\n"
    "                copier header, cut or filled to the banks of its size code)\n"
    "  --fix-header  also put the header checksum that the boot ROM checks at 0x14D\n"
    "                of the copy\n"
    "  --check       report only, and end with status 1 unless both stored\n"
    "                checksums are right\n"
    "  --help        show this text;  --version  show the version\n";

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

namespace {

// Reads up to one bank into `bank`, after the `already` bytes there; the
// rest of the bank becomes zero. False when a read fails.
bool read_bank(std::FILE* file, uint8_t* bank, size_t already) {
  const size_t got = std::fread(bank + already, 1, bank_size - already, file);
  std::fill(bank + already + got, bank + bank_size, uint8_t{0});
  return !std::ferror(file);
}

// The values that bank 0 alone gives; the sum goes on over the other banks.
void analyse_bank_0(ChecksumRun& run, uint8_t* bank) {
  run.bank_count = banks_for_size_code(bank[size_code_offset]);
  run.old_crc = uint16_t(bank[checksum_high] << 8 | bank[checksum_low]);
  run.old_complement = bank[complement_offset];
  bank[checksum_high] = 0;
  bank[checksum_low] = 0;
  uint32_t complement = 0;
  for (size_t i = complement_first; i <= complement_last; ++i) complement += bank[i];
  run.new_complement = uint8_t(complement);  // wraps at 256
  run.new_crc = sum_bytes(bank, bank_size);
}

bool is_headered(uint64_t size, const uint8_t* first_two) {
  // The header tells how many 8,192-byte blocks follow it; a file whose size
  // fits that count is taken to have one. Files shorter than 512 never do.
  const uint16_t blocks = uint16_t(first_two[0] | first_two[1] << 8);
  return size >= leading_header_size && (size - leading_header_size) / header_block_size == blocks;
}

// A regular input, whose size is known before it is read, streamed bank by
// bank into a regular output: every bank is written as it is read, and the
// checksum goes into bank 0's place once it is known (bank 0 stays in
// `run.image`). The memory used is a few banks, whatever the image's size.
bool stream_image(ChecksumRun& run, std::FILE* file, uint64_t size, std::FILE* copy) {
  run.image.assign(bank_size, 0);
  run.copy_failed = false;
  // The copy is written in whole chunks: a stream buffer would only split
  // each write in two.
  std::setvbuf(copy, nullptr, _IONBF, 0);
  uint8_t* bank = run.image.data();
  size_t already = std::fread(bank, 1, 2, file);
  if (std::ferror(file)) return false;
  run.has_header = is_headered(size, bank);
  if (run.has_header) {
    uint8_t rest_of_header[leading_header_size - 2];
    (void)std::fread(rest_of_header, 1, sizeof rest_of_header, file);
    if (std::ferror(file)) return false;
    already = 0;
  }
  if (!read_bank(file, bank, already)) return false;
  analyse_bank_0(run, bank);
  run.streamed = true;

  const size_t banks = copied_banks(run.bank_count);
  // Bank 0 goes first as it is; its checksum bytes are put in at the end.
  if (std::fwrite(bank, 1, bank_size, copy) != bank_size) run.copy_failed = true;
  // Several banks a read and a write: each system call costs far more than
  // summing a bank.
  std::vector<uint8_t> chunk(std::min(banks - 1, banks_a_chunk) * bank_size);
  for (size_t b = 1; b < banks;) {
    const size_t n = std::min(banks - b, banks_a_chunk) * bank_size;
    const size_t got = std::fread(chunk.data(), 1, n, file);
    if (std::ferror(file)) return false;
    std::fill(chunk.begin() + long(got), chunk.begin() + long(n), uint8_t{0});
    run.new_crc = static_cast<uint16_t>(run.new_crc + sum_bytes(chunk.data(), got));  // wraps at 65,536
    if (!run.copy_failed && std::fwrite(chunk.data(), 1, n, copy) != n) run.copy_failed = true;
    b += n / bank_size;
  }
  return true;
}

// Any other input: kept whole, as far as the copy needs it.
bool hold_image(ChecksumRun& run, std::FILE* file, int64_t regular_size) {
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
  const uint8_t first_two[2] = {byte_at(bytes, 0), byte_at(bytes, 1)};
  run.has_header = is_headered(size, first_two);
  if (run.has_header) bytes.erase(bytes.begin(), bytes.begin() + long(leading_header_size));
  bytes.resize(run.has_header ? headered - leading_header_size : plain, 0);
  analyse_bank_0(run, bytes.data());
  run.new_crc = static_cast<uint16_t>(run.new_crc + sum_bytes(bytes.data() + bank_size, bytes.size() - bank_size));
  run.image = std::move(bytes);
  run.streamed = false;
  return true;
}

}  // namespace

bool read_image(ChecksumRun& run, std::FILE* file, std::FILE* copy) {
  const int64_t regular_size = files::regular_file_size(file);
  if (copy && regular_size >= 0 && files::regular_file_size(copy) >= 0)
    return stream_image(run, file, uint64_t(regular_size), copy);
  return hold_image(run, file, regular_size);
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

bool write_copy(ChecksumRun& run, std::FILE* copy) {
  run.image[checksum_high] = uint8_t(run.new_crc >> 8);
  run.image[checksum_low] = uint8_t(run.new_crc);
  if (!run.streamed) return std::fwrite(run.image.data(), 1, run.image.size(), copy) == run.image.size();
  // A streamed copy holds every byte already but the checksums (0x14D may
  // have been fixed, 0x14E and 0x14F are new).
  if (run.copy_failed || std::fseek(copy, long(complement_offset), SEEK_SET) != 0) return false;
  return std::fwrite(run.image.data() + complement_offset, 1, 3, copy) == 3;
}

namespace {

// Options come first and begin with "--"; false (reported) for any other.
bool read_options(const std::vector<std::string>& arguments, size_t& first_name, DornVikOptions& options,
                  std::FILE* messages) {
  for (first_name = 1; first_name < arguments.size(); ++first_name) {
    const std::string& argument = arguments[first_name];
    if (argument.compare(0, 2, "--") != 0) break;
    if (argument == "--fix-header") {
      options.fix_header = true;
    } else if (argument == "--check") {
      options.check = true;
    } else {
      std::fprintf(messages, "unknown option %s\n", argument.c_str());
      std::fputs(usage_line, messages);
      return false;
    }
  }
  return true;
}

// The length of the copy: every bank it holds.
uint64_t copy_size(const ChecksumRun& run) {
  return run.streamed ? uint64_t(copied_banks(run.bank_count)) * bank_size : run.image.size();
}

int check_and_copy(const DornVikOptions& options, const std::string& input_name, const std::string* output,
                   std::FILE* messages) {
  ChecksumRun run;
  run.messages = messages;
  const bool copy_wanted = output != nullptr;
  const std::string output_name = copy_wanted ? *output : std::string();
  // One file under two names would be emptied before it is read.
  const bool same_names =
      copy_wanted && (dos::equal_ignoring_case(input_name, output_name) || files::same_file(input_name, output_name));

  std::FILE* in = std::fopen(input_name.c_str(), "rb");
  if (!in) {
    std::fprintf(messages, "Error opening %s\n", input_name.c_str());
    return 1;
  }
  // A regular input is copied while it is read, so the copy is opened
  // first; a failure to open it is told after the report, as always.
  std::FILE* out = nullptr;
  bool out_tried = false;
  if (copy_wanted && !same_names && files::regular_file_size(in) >= 0) {
    out = files::open_output(output_name);
    out_tried = true;
  }
  const bool read = read_image(run, in, out);
  std::fclose(in);
  if (!read) {
    if (out) {
      // No part of a copy is left behind for an input that cannot be read.
      const bool regular = files::regular_file_size(out) >= 0;
      std::fclose(out);
      if (regular) std::remove(output_name.c_str());
    }
    std::fprintf(messages, "Error reading %s\n", input_name.c_str());
    return 1;
  }
  const uint8_t header = header_checksum(run.image.data());
  if (options.fix_header) fix_header_checksum(run);
  std::fprintf(messages, "new CRC:%.4X Complement:%.2X\nold CRC:%.4X Complement:%.2X\n",
               unsigned(run.new_crc), unsigned(run.new_complement), unsigned(run.old_crc),
               unsigned(run.old_complement));
  if (options.fix_header || options.check)
    std::fprintf(messages, "header checksum new:%.2X old:%.2X\n", unsigned(header), unsigned(run.old_complement));
  if (options.check) {
    const bool match = run.old_crc == run.new_crc && run.old_complement == header;
    std::fputs(match ? "checksums match\n" : "checksums differ !\n", messages);
    return match ? 0 : 1;
  }
  if (!copy_wanted) return 0;
  if (same_names) {
    std::fprintf(messages, "Files MUST be different !\n");
    return 1;
  }
  if (!out_tried) out = files::open_output(output_name);
  if (!out) {
    std::fprintf(messages, "Error opening %s\n", output_name.c_str());
    return 1;
  }
  const bool written = write_copy(run, out);
  if (!files::close_output(out, copy_size(run)) || !written) {
    std::fprintf(messages, "Error writing %s\n", output_name.c_str());
    return 1;
  }
  std::fprintf(messages, "CRC patched !\n");
  return 0;
}

}  // namespace

uint8_t header_checksum(const uint8_t* bank_0) {
  uint8_t x = 0;
  for (size_t i = header_checksum_first; i <= header_checksum_last; ++i) x = uint8_t(x - bank_0[i] - 1);  // wraps at 256
  return x;
}

void fix_header_checksum(ChecksumRun& run) {
  const uint8_t header = header_checksum(run.image.data());
  // The global checksum counts the byte at 0x14D: the new one replaces the old.
  run.new_crc = static_cast<uint16_t>(run.new_crc - run.image[complement_offset] + header);  // wraps at 65,536
  run.image[complement_offset] = header;
}

int run_dorn_vik(const std::vector<std::string>& arguments, std::FILE* messages) {
  if (command_line::answer_help_or_version({"dorn_vik", usage_line, help}, arguments, messages)) return 0;
  DornVikOptions options;
  size_t first_name = 1;
  if (!read_options(arguments, first_name, options, messages)) return 1;
  const size_t names = arguments.size() - first_name;
  // --check only reports; it fixes nothing and writes no copy.
  if (names == 0 || (options.check && (names > 1 || options.fix_header))) {
    std::fputs(usage_line, messages);
    return 1;
  }
  const std::string* output = names >= 2 ? &arguments[first_name + 1] : nullptr;
  return command_line::reporting_memory(
      messages, [&] { return check_and_copy(options, arguments[first_name], output, messages); });
}
