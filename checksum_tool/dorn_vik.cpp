#include "dorn_vik.hpp"

#include <algorithm>
#include <memory>

#include "dos.hpp"
#include "files.hpp"

namespace {

constexpr size_t leading_header_size = 512;
constexpr size_t size_code_offset = 0x148;
constexpr size_t complement_offset = 0x14D;
constexpr size_t checksum_high = 0x14E;
constexpr size_t checksum_low = 0x14F;
constexpr size_t complement_first = 0x100;
constexpr size_t complement_last = 0x14C;

// Streams are read and written in blocks of several banks: each system call
// costs far more than the copying of a bank.
constexpr size_t stream_buffer_size = 4 * bank_size;

// A stream with a buffer of its own, closed when it goes.
class Stream {
 public:
  Stream(const std::string& name, const char* mode) : file_(std::fopen(name.c_str(), mode)) {
    if (file_) {
      buffer_.reset(new char[stream_buffer_size]);  // no need to clear it
      std::setvbuf(file_, buffer_.get(), _IOFBF, stream_buffer_size);
    }
  }
  ~Stream() { close(); }
  Stream(const Stream&) = delete;
  Stream& operator=(const Stream&) = delete;
  std::FILE* get() const { return file_; }
  /// False when the stream's last bytes could not be written.
  bool close() {
    const bool closed = !file_ || std::fclose(file_) == 0;
    file_ = nullptr;
    return closed;
  }

 private:
  std::FILE* file_;
  std::unique_ptr<char[]> buffer_;
};

// Reads up to a bank; the rest of the buffer becomes zero.
size_t read_bank(std::FILE* file, std::array<uint8_t, bank_size>& bank) {
  const size_t n = std::fread(bank.data(), 1, bank.size(), file);
  std::fill(bank.begin() + n, bank.end(), uint8_t{0});
  return n;
}

uint16_t sum_bytes(uint16_t sum, const uint8_t* bytes, size_t count) {
  uint32_t wide = 0;  // a bank's sum fits in 32 bits; it wraps when added
  for (size_t i = 0; i < count; ++i) wide += bytes[i];
  return static_cast<uint16_t>(sum + wide);
}

}  // namespace

int32_t banks_for_size_code(uint8_t size_code) {
  return size_code <= 8 ? int32_t(2) << size_code : 0;
}

bool analyse_image(ChecksumRun& run, const std::string& input_name) {
  Stream stream(input_name, "rb");
  std::FILE* file = stream.get();
  if (!file) {
    std::fprintf(run.messages, "Error opening %s\n", input_name.c_str());
    return false;
  }
  uint8_t first[2] = {0, 0};
  const size_t got = std::fread(first, 1, 2, file);
  const uint16_t blocks = got == 2 ? uint16_t(first[0] | first[1] << 8) : 0;
  // The header tells how many 8,192-byte blocks follow it; a file whose size
  // fits that count is taken to have one. Files shorter than 512 never do.
  const int64_t size = files::size_of(file);
  const int64_t quotient = size >= int64_t(leading_header_size)
                               ? (size - int64_t(leading_header_size)) / 8192
                               : -1;
  run.has_header = got == 2 && quotient == int64_t(blocks);
  files::seek_to(file, run.has_header ? int64_t(leading_header_size) : 0);

  const size_t n = read_bank(file, run.bank);
  run.old_crc = uint16_t(run.bank[checksum_high] << 8 | run.bank[checksum_low]);
  run.old_complement = run.bank[complement_offset];
  run.bank[checksum_high] = 0;
  run.bank[checksum_low] = 0;
  run.bank_count = banks_for_size_code(run.bank[size_code_offset]);
  uint32_t complement = 0;
  for (size_t i = complement_first; i <= complement_last; ++i) complement += run.bank[i];
  run.new_complement = uint8_t(complement);  // wraps at 256
  run.new_crc = sum_bytes(0, run.bank.data(), n);
  for (int32_t b = 1; b < run.bank_count; ++b) {
    const size_t m = read_bank(file, run.bank);
    run.new_crc = sum_bytes(run.new_crc, run.bank.data(), m);
    if (m < bank_size) break;  // the file has ended: later banks add nothing
  }
  return true;
}

bool patch_image(ChecksumRun& run, const std::string& input_name, const std::string& output_name) {
  Stream input(input_name, "rb");
  std::FILE* in = input.get();
  if (!in) {
    std::fprintf(run.messages, "Error opening %s\n", input_name.c_str());
    return false;
  }
  Stream output(output_name, "wb");
  std::FILE* out = output.get();
  if (!out) {
    std::fprintf(run.messages, "Error opening %s\n", output_name.c_str());
    return false;
  }
  if (run.has_header) files::seek_to(in, int64_t(leading_header_size));

  bool written = true;
  bool input_left = true;
  const int32_t banks = std::max<int32_t>(run.bank_count, 1);
  for (int32_t b = 0; b < banks && written; ++b) {
    const size_t n = input_left ? read_bank(in, run.bank) : 0;
    if (!input_left) run.bank.fill(0);
    if (n < bank_size) input_left = false;
    if (b == 0) {
      run.bank[checksum_high] = uint8_t(run.new_crc >> 8);
      run.bank[checksum_low] = uint8_t(run.new_crc);
    }
    written = std::fwrite(run.bank.data(), 1, bank_size, out) == bank_size;
  }
  input.close();
  if (!output.close()) written = false;
  if (!written) std::fprintf(run.messages, "Error writing %s\n", output_name.c_str());
  return written;
}

int run_dorn_vik(const std::vector<std::string>& arguments, std::FILE* messages) {
  ChecksumRun run;
  run.messages = messages;
  if (arguments.size() < 2) {
    std::fprintf(messages, "dorn_vik <infile> [<outfile>]\n");
    return 0;
  }
  const std::string& input_name = arguments[1];
  if (!analyse_image(run, input_name)) return 0;
  std::fprintf(messages, "new CRC:%.4X Complement:%.2X\nold CRC:%.4X Complement:%.2X\n",
               unsigned(run.new_crc), unsigned(run.new_complement), unsigned(run.old_crc),
               unsigned(run.old_complement));
  if (arguments.size() < 3) return 0;
  const std::string& output_name = arguments[2];
  // One file under two names would be emptied before it is read.
  if (dos::equal_ignoring_case(input_name, output_name) || files::same_file(input_name, output_name)) {
    std::fprintf(messages, "Files MUST be different !\n");
    return 0;
  }
  if (patch_image(run, input_name, output_name)) std::fprintf(messages, "CRC patched !\n");
  return 0;
}
