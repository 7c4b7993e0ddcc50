#include "dorn_vik.hpp"

#include <algorithm>
#include <cstring>
#include <optional>

#include "command_line.hpp"
#include "dos.hpp"
#include "files.hpp"
#include "header_check.hpp"
#include "header_checksum.hpp"
#include "output_file.hpp"
#include "overdump.hpp"
#include "padding.hpp"

namespace {

constexpr size_t size_code_offset = 0x148;
constexpr size_t complement_offset = header_checksum_offset;
constexpr size_t checksum_high = 0x14E;
constexpr size_t checksum_low = 0x14F;
constexpr size_t complement_first = 0x100;
constexpr size_t complement_last = 0x14C;
constexpr size_t header_block_size = 8192;
constexpr size_t banks_a_chunk = 4;
// A file this long or longer can never carry a leading header: its block
// count would exceed the 65,535 that the header's 16 bits hold.
constexpr uint64_t never_headered = leading_header_size + (uint64_t(1) << 16) * header_block_size;

// The usage line keeps its two names alone; the options have a line each
// here.
constexpr const char* help =
    "  <infile>      the cartridge image: banks of 16,384 bytes, maybe behind a\n"
    "                512-byte copier header; - reads standard input\n"
    "  <outfile>     write a copy with the new checksum at 0x14E (without any\n"
    "                copier header, cut or filled to the banks of its size code);\n"
    "                it replaces a file of that name only once it is whole\n"
    "  --fix-header  also put the header checksum that the boot ROM checks at 0x14D\n"
    "                of the copy:  dorn_vik --fix-header <infile> <outfile>\n"
    "  --check       report only, with a line for each problem of the header; status\n"
    "                1 unless there is none:  dorn_vik --check <infile>\n"
    "  --fix         all that the boot ROM checks: the boot logo and the header\n"
    "                checksum, and the global checksum\n"
    "  --fix-logo    write the boot logo at 0x104\n"
    "  --pad[=BYTE]  pad the copy with BYTE (0xFF) to the next power of two from\n"
    "                32 KiB, and set the size code at 0x148 to its length\n"
    "  --in-place    write the result over <infile> (give no <outfile>), once whole\n"
    "  --title=TEXT  the title at 0x134, zeros after it: at most 16 characters,\n"
    "                15 beside a Game Boy Color flag, 11 with --maker\n"
    "  --maker=XXXX  the maker code at 0x13F\n"
    "  --cgb=compatible|only  the Game Boy Color flag at 0x143: 0x80 or 0xC0\n"
    "  --sgb         the Super Game Boy flag at 0x146 (0x03), old licensee 0x33\n"
    "  --licensee=XX     the new licensee code at 0x144, old licensee 0x33\n"
    "  --old-licensee=N  the old licensee code at 0x14B\n"
    "  --mbc=NAME|N  the cartridge type at 0x147: MBC1, MBC5+RAM+BATTERY, ...\n"
    "                (case, _, + and spaces alike; an unknown name lists them)\n"
    "  --ram=N       the RAM size at 0x149: a code 0 to 5, or 0, 8, 32, 64, 128 KiB\n"
    "  --japanese, --overseas  the destination at 0x14A: 0x00 or 0x01\n"
    "  --version=N   the ROM version at 0x14C\n"
    "                (N and BYTE: decimal, or hexadecimal after 0x or $)\n"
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

uint8_t byte_at(const std::vector<uint8_t>& bytes, size_t offset) {
  return offset < bytes.size() ? bytes[offset] : 0;
}

size_t copied_banks(int32_t bank_count) { return size_t(std::max<int32_t>(bank_count, 1)); }

// The bytes that the copy holds for an image with this size code.
size_t kept_bytes(uint8_t size_code) { return copied_banks(banks_for_size_code(size_code)) * bank_size; }

uint16_t sum_bytes(const uint8_t* bytes, size_t count) {
  uint32_t wide = 0;  // up to 512 banks of 255s fits in 32 bits
  // Eight bytes a step, added as four sums of two bytes in the 16-bit
  // lanes of one word: a step adds at most 510 to a lane, so 128 steps fit
  // before the lanes are added up.
  constexpr uint64_t even_bytes = 0x00FF00FF00FF00FF;
  constexpr size_t steps_a_round = 128;
  size_t i = 0;
  while (count - i >= 8) {
    const size_t steps = std::min((count - i) / 8, steps_a_round);
    uint64_t lanes = 0;
    for (size_t step = 0; step < steps; ++step, i += 8) {
      uint64_t word;
      std::memcpy(&word, bytes + i, 8);
      lanes += (word & even_bytes) + (word >> 8 & even_bytes);
    }
    wide += uint32_t((lanes & 0xFFFF) + (lanes >> 16 & 0xFFFF) + (lanes >> 32 & 0xFFFF) + (lanes >> 48));
  }
  for (; i < count; ++i) wide += bytes[i];
  return static_cast<uint16_t>(wide);  // wraps at 65,536
}

// Where a stream stands, as a 64-bit offset; -1 when it cannot tell.
int64_t position_of(std::FILE* file) {
#if defined(_WIN32)
  return int64_t(_ftelli64(file));
#else
  return int64_t(ftello(file));
#endif
}

}  // namespace

int32_t banks_for_size_code(uint8_t size_code) {
  return size_code <= 8 ? int32_t(2) << size_code : 0;
}

uint64_t kept_length(const ChecksumRun& run) { return uint64_t(copied_banks(run.bank_count)) * bank_size; }

namespace {

// Reads up to one bank into `bank`, after the `already` bytes there; the
// rest of the bank becomes `fill`. False when a read fails.
bool read_bank(std::FILE* file, uint8_t* bank, size_t already, uint8_t fill) {
  const size_t got = std::fread(bank + already, 1, bank_size - already, file);
  std::fill(bank + already + got, bank + bank_size, fill);
  return !std::ferror(file);
}

bool padding(const ChecksumRun& run) { return run.fields && run.fields->pad; }

// The byte that fills the copy past the file's end: the padding's, or zero.
uint8_t fill_byte(const ChecksumRun& run) { return padding(run) ? *run.fields->pad : 0; }

// The padded length of the image, or 0 (and `too_large`) when no size code
// gives enough; only with padding asked for.
uint64_t padded_image(ChecksumRun& run) {
  const uint64_t padded = padded_length(run.image_length);
  run.too_large = padded == 0;
  return padded;
}

// The values that bank 0 alone gives; the sum goes on over the other banks.
// Bank 0 first gets the fields asked for (and with padding the size code of
// `padded` bytes), so that the values are those of the copy.
void analyse_bank_0(ChecksumRun& run, uint8_t* bank, uint64_t padded = 0) {
  if (run.fields) {
    if (padded) bank[size_code_offset] = size_code_of(padded);
    if (!apply_fields(*run.fields, bank, run.input_name, run.messages)) run.fields_refused = true;
  }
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

// The bytes past the banks of a regular file, from `from` to `to` (offsets
// in the file): counted from its size, compared as far as they repeat.
bool check_past_banks(ChecksumRun& run, std::FILE* file, const uint8_t* kept, size_t kept_size, uint64_t from,
                      uint64_t to) {
  run.bytes_past = to > from ? to - from : 0;
  run.past_repeats = true;
  if (run.bytes_past == 0) return true;
  RepetitionCheck check(kept, kept_size);
  const bool read = check_rest_of_file(file, from, to, check);
  run.past_repeats = check.repeats();
  return read;
}

// A regular input, whose size is known before it is read: `size` bytes
// from `start`, where the stream stands. With a `copy`, every bank is
// written to it as it is read, and the checksum goes into bank 0's place
// once it is known (bank 0 stays in `run.image`): the memory used is a few
// banks, whatever the image's size, and the banks themselves only when
// bytes follow them, to compare those with. Without one, the banks are held.
bool read_regular(ChecksumRun& run, std::FILE* file, uint64_t start, uint64_t size, std::FILE* copy) {
  run.image.assign(bank_size, 0);
  run.copy_failed = false;
  run.streamed = false;
  uint8_t* bank = run.image.data();
  size_t already = std::fread(bank, 1, 2, file);
  if (std::ferror(file)) return false;
  run.has_header = is_headered(size, bank);
  uint64_t image_start = start;
  if (run.has_header) {
    uint8_t rest_of_header[leading_header_size - 2];
    (void)std::fread(rest_of_header, 1, sizeof rest_of_header, file);
    if (std::ferror(file)) return false;
    already = 0;
    image_start += leading_header_size;
  }
  run.image_length = size - (image_start - start);
  const uint8_t fill = fill_byte(run);
  const uint64_t padded = padding(run) ? padded_image(run) : 0;
  if (run.too_large) return true;
  if (!read_bank(file, bank, already, fill)) return false;
  const size_t kept = padded ? size_t(padded) : kept_bytes(bank[size_code_offset]);
  const uint64_t kept_end = image_start + kept;
  const bool followed = run.image_length > kept;  // bytes follow the banks

  if (!copy) {
    // Held whole; compared with what follows before the analysis clears
    // the checksum's bytes.
    run.image.resize(kept, 0);
    const size_t got = std::fread(run.image.data() + bank_size, 1, kept - bank_size, file);
    if (std::ferror(file)) return false;
    std::fill(run.image.begin() + long(bank_size + got), run.image.end(), fill);
    if (followed && !check_past_banks(run, file, run.image.data(), kept, kept_end, start + size)) return false;
    analyse_bank_0(run, run.image.data(), padded);
    run.new_crc = static_cast<uint16_t>(run.new_crc + sum_bytes(run.image.data() + bank_size, kept - bank_size));
    return true;
  }

  // The copy is written in whole chunks: a stream buffer would only split
  // each write in two.
  std::setvbuf(copy, nullptr, _IONBF, 0);
  // Every byte set aside is written: the banks, filled out with zeros.
  files::set_aside(copy, kept);
  std::vector<uint8_t> banks;  // the banks as the file holds them, when bytes follow them
  if (followed) {
    banks.resize(kept);
    std::copy_n(bank, bank_size, banks.begin());
  }
  analyse_bank_0(run, bank, padded);
  run.streamed = true;
  const size_t bank_total = copied_banks(run.bank_count);
  // Bank 0 goes first as it is; its checksum bytes are put in at the end.
  if (std::fwrite(bank, 1, bank_size, copy) != bank_size) run.copy_failed = true;
  // Several banks a read and a write: each system call costs far more than
  // summing a bank.
  std::vector<uint8_t> chunk(followed ? 0 : std::min(bank_total - 1, banks_a_chunk) * bank_size);
  for (size_t b = 1; b < bank_total;) {
    const size_t n = std::min(bank_total - b, banks_a_chunk) * bank_size;
    uint8_t* into = followed ? banks.data() + b * bank_size : chunk.data();
    const size_t got = std::fread(into, 1, n, file);
    if (std::ferror(file)) return false;
    std::fill(into + got, into + n, fill);
    run.new_crc = static_cast<uint16_t>(run.new_crc + sum_bytes(into, fill ? n : got));  // wraps at 65,536
    if (!run.copy_failed && std::fwrite(into, 1, n, copy) != n) run.copy_failed = true;
    b += n / bank_size;
  }
  return !followed || check_past_banks(run, file, banks.data(), kept, kept_end, start + size);
}

// A stream that cannot tell its size, to be padded: held whole, as far as
// the largest size code gives behind a copier header, since its length
// decides the copy's. A longer one is too large to pad, whether it carries
// a copier header or not.
bool hold_padded_stream(ChecksumRun& run, std::FILE* file) {
  std::vector<uint8_t> bytes;
  if (!read_up_to(file, bytes, size_t(leading_header_size + largest_rom + 1))) return false;
  const uint8_t first_two[2] = {byte_at(bytes, 0), byte_at(bytes, 1)};
  run.has_header = bytes.size() <= leading_header_size + largest_rom && is_headered(bytes.size(), first_two);
  if (run.has_header) bytes.erase(bytes.begin(), bytes.begin() + long(leading_header_size));
  run.image_length = bytes.size();
  run.bytes_past = 0;
  run.past_repeats = true;
  run.streamed = false;
  run.copy_failed = false;
  const uint64_t padded = padded_image(run);
  if (run.too_large) return true;
  bytes.resize(size_t(padded), fill_byte(run));
  analyse_bank_0(run, bytes.data(), padded);
  run.new_crc = static_cast<uint16_t>(run.new_crc + sum_bytes(bytes.data() + bank_size, bytes.size() - bank_size));
  run.image = std::move(bytes);
  return true;
}

// A stream that cannot tell its size: bank 0 as it lies without and with a
// leading header, then as many bytes as the larger of the two readings
// needs, are held; the rest is counted, to learn the size that decides
// between the two, and compared with both readings' banks on the way.
bool hold_stream(ChecksumRun& run, std::FILE* file) {
  std::vector<uint8_t> bytes;
  if (!read_up_to(file, bytes, leading_header_size + bank_size)) return false;
  const size_t plain = kept_bytes(byte_at(bytes, size_code_offset));
  const size_t headered = leading_header_size + kept_bytes(byte_at(bytes, leading_header_size + size_code_offset));
  const size_t held = std::max(plain, headered);
  if (!read_up_to(file, bytes, held)) return false;

  // Each reading's check exists when the bytes held hold its banks whole;
  // else the stream has ended before any byte past them.
  std::optional<RepetitionCheck> past_plain, past_headered;
  if (bytes.size() >= plain) {
    past_plain.emplace(bytes.data(), plain);
    past_plain->add(bytes.data() + plain, bytes.size() - plain);
  }
  if (bytes.size() >= headered) {
    past_headered.emplace(bytes.data() + leading_header_size, headered - leading_header_size);
    past_headered->add(bytes.data() + headered, bytes.size() - headered);
  }
  uint64_t size = bytes.size();
  if (size == held) {
    std::vector<uint8_t> block(1 << 16);
    while (size < never_headered) {
      const size_t n = size_t(std::min<uint64_t>(block.size(), never_headered - size));
      const size_t got = std::fread(block.data(), 1, n, file);
      size += got;
      past_plain->add(block.data(), got);
      past_headered->add(block.data(), got);
      if (got < n) {
        if (std::ferror(file)) return false;
        break;
      }
    }
  }

  const uint8_t first_two[2] = {byte_at(bytes, 0), byte_at(bytes, 1)};
  run.has_header = is_headered(size, first_two);
  const std::optional<RepetitionCheck>& past = run.has_header ? past_headered : past_plain;
  run.image_length = size - (run.has_header ? leading_header_size : 0);
  run.bytes_past = past ? past->count() : 0;
  run.past_repeats = past ? past->repeats() : true;
  if (run.has_header) bytes.erase(bytes.begin(), bytes.begin() + long(leading_header_size));
  bytes.resize(run.has_header ? headered - leading_header_size : plain, 0);
  analyse_bank_0(run, bytes.data());
  run.new_crc = static_cast<uint16_t>(run.new_crc + sum_bytes(bytes.data() + bank_size, bytes.size() - bank_size));
  run.image = std::move(bytes);
  run.streamed = false;
  run.copy_failed = false;
  return true;
}

}  // namespace

bool read_image(ChecksumRun& run, std::FILE* file, std::FILE* copy) {
  const int64_t regular_size = files::regular_file_size(file);
  if (regular_size < 0) return padding(run) ? hold_padded_stream(run, file) : hold_stream(run, file);
  // Standard input may stand past the start of its file.
  const int64_t start = std::max<int64_t>(position_of(file), 0);
  const uint64_t size = uint64_t(std::max<int64_t>(regular_size - start, 0));
  if (copy && files::regular_file_size(copy) < 0) copy = nullptr;
  return read_regular(run, file, uint64_t(start), size, copy);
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

// --check: a line for each problem of the header, then the verdict; 0 only
// when there is none.
int print_problems(const ChecksumRun& run, std::FILE* messages) {
  const ImageFacts facts{run.old_crc, run.new_crc, run.image_length, run.past_repeats};
  const std::vector<std::string> problems = header_problems(run.image.data(), facts);
  for (const std::string& line : problems) std::fputs(line.c_str(), messages);
  if (problems.empty()) {
    std::fputs("checksums match\n", messages);
    return 0;
  }
  if (problems.size() == 1)
    std::fputs("header has 1 problem !\n", messages);
  else
    std::fprintf(messages, "header has %u problems !\n", unsigned(problems.size()));
  return 1;
}

// The report's two lines, and the line for bytes that the copy leaves out
// right after them; false when there is that line.
bool print_report(const ChecksumRun& run, const std::string& input_name, std::FILE* messages) {
  std::fprintf(messages, "new CRC:%.4X Complement:%.2X\nold CRC:%.4X Complement:%.2X\n",
               unsigned(run.new_crc), unsigned(run.new_complement), unsigned(run.old_crc),
               unsigned(run.old_complement));
  if (!leaves_out(run)) return true;
  // Counts of 64 bits: unsigned long has 32 on some systems.
  std::fprintf(messages,
               "%s holds %llu bytes past the %llu bytes that its size code %u gives: the copy leaves them out !\n",
               input_name.c_str(), static_cast<unsigned long long>(run.bytes_past),
               static_cast<unsigned long long>(kept_length(run)), unsigned(run.image[size_code_offset]));
  return false;
}

int check_and_copy(const DornVikOptions& options, const std::string& input_name, const std::string* output,
                   std::FILE* messages) {
  ChecksumRun run;
  run.messages = messages;
  run.input_name = input_name;
  const HeaderFields& fields = options.fields;
  const bool changes = fields.sets_bytes() || fields.pad;
  if (changes) run.fields = &fields;
  // In place, the copy is written over the input, through a temporary file
  // like any copy: the input stays whole until the copy replaces it.
  const bool in_place = fields.in_place;
  const bool copy_wanted = output != nullptr || in_place;
  const std::string output_name = in_place ? input_name : output ? *output : std::string();

  const auto refuse_in_place = [&] {
    std::fprintf(messages, "--in-place needs a regular file to write over: %s is none !\n", input_name.c_str());
    return 1;
  };
  // A FIFO or a device is refused by its name, before it is opened: opening
  // a FIFO waits for a writer, and nothing of a writer's is to be read.
  if (in_place && (files::is_standard_input(input_name) || files::names_special_file(input_name)))
    return refuse_in_place();
  std::FILE* in = files::open_input(input_name);
  if (!in) {
    std::fprintf(messages, "Error opening %s\n", input_name.c_str());
    return 1;
  }
  // What was opened may be other than what was looked at (a folder, or a
  // name changed in between).
  if (in_place && files::regular_file_size(in) < 0) {
    files::close_input(in);
    return refuse_in_place();
  }
  // The copy never replaces the image that it is made from, by any name.
  const bool same_names =
      copy_wanted && !in_place && (dos::equal_ignoring_case(input_name, output_name) ||
                      (files::is_standard_input(input_name) ? files::names_stream(output_name, in)
                                                            : files::same_file(input_name, output_name)));
  // A regular input is copied while it is read, so the copy is opened
  // first; what its opening gave is told after the report, as always. The
  // copy replaces the file of its name only once it is whole.
  files::OutputFile out;
  files::OutputStatus out_status = files::OutputStatus::failed;
  bool out_tried = false;
  if (copy_wanted && !same_names && files::regular_file_size(in) >= 0) {
    out_status = out.open(output_name, messages);
    out_tried = true;
  }
  const bool streaming = out_tried && out_status == files::OutputStatus::opened && out.replaces_file();
  const bool read = read_image(run, in, streaming ? out.stream() : nullptr);
  files::close_input(in);
  if (!read) {
    std::fprintf(messages, "Error reading %s\n", input_name.c_str());
    return 1;  // no part of a copy is left behind
  }
  if (run.fields_refused) return 1;  // told as the fields were written
  if (run.too_large) {
    std::fprintf(messages,
                 "%s holds more than the %llu bytes that the largest size code gives: --pad has no size to pad to !\n",
                 input_name.c_str(), static_cast<unsigned long long>(largest_rom));
    return 1;
  }
  if (run.image_length < cartridge_header_end) {
    std::fprintf(messages, "%s is no cartridge image: %lu bytes, a header ends at 0x150 !\n", input_name.c_str(),
                 static_cast<unsigned long>(run.image_length));
    return 1;
  }
  const uint8_t header = header_checksum(run.image.data());
  if (options.fix_header) fix_header_checksum(run);
  const int status = print_report(run, input_name, messages) ? 0 : 1;
  if (options.fix_header || options.check)
    std::fprintf(messages, "header checksum new:%.2X old:%.2X\n", unsigned(header), unsigned(run.old_complement));
  if (options.check) return print_problems(run, messages);
  if (!copy_wanted) {
    if (!changes) return status;
    std::fprintf(messages, "nothing written: give an <outfile>, or --in-place to write over %s !\n",
                 input_name.c_str());
    return 1;
  }
  if (same_names) {
    std::fprintf(messages, "Files MUST be different !\n");
    return 1;
  }
  if (in_place && leaves_out(run)) {
    std::fprintf(messages, "--in-place leaves %s as it is: the bytes past its banks would be lost !\n",
                 input_name.c_str());
    return 1;
  }
  if (!out_tried) out_status = out.open(output_name, messages);
  if (out_status == files::OutputStatus::is_messages) {
    std::fprintf(messages, "Error writing %s: the messages go there\n", output_name.c_str());
    return 1;
  }
  if (out_status != files::OutputStatus::opened) {
    std::fprintf(messages, "Error opening %s\n", output_name.c_str());
    return 1;
  }
  if (!write_copy(run, out.stream()) || !out.commit()) {
    out.discard();
    std::fprintf(messages, "Error writing %s\n", output_name.c_str());
    return 1;
  }
  std::fprintf(messages, "CRC patched !\n");
  return status;
}

}  // namespace

void fix_header_checksum(ChecksumRun& run) {
  const uint8_t header = header_checksum(run.image.data());
  // The global checksum counts the byte at 0x14D: the new one replaces the old.
  run.new_crc = static_cast<uint16_t>(run.new_crc - run.image[complement_offset] + header);  // wraps at 65,536
  run.image[complement_offset] = header;
}

int run_dorn_vik(const std::vector<std::string>& arguments, std::FILE* messages) {
  if (command_line::answer_help_or_version({"dorn_vik", usage_line, help}, arguments, messages)) return 0;
  DornVikOptions options;
  std::vector<std::string> names;  // a third and any later name is ignored
  if (!read_command_line(arguments, options, names, messages)) return 1;
  const HeaderFields& fields = options.fields;
  // --check only reports; it fixes nothing and writes no copy.
  const bool changes = options.fix_header || fields.sets_bytes() || fields.pad || fields.in_place;
  if (names.empty() || (options.check && (names.size() > 1 || changes))) {
    std::fputs(usage_line, messages);
    return 1;
  }
  if (fields.in_place && names.size() > 1) {
    std::fprintf(messages, "--in-place writes the result over %s: give no second name !\n", names[0].c_str());
    return 1;
  }
  const std::string* output = names.size() >= 2 ? &names[1] : nullptr;
  return command_line::reporting_memory(messages, [&] { return check_and_copy(options, names[0], output, messages); });
}
