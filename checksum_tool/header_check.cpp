#include "header_check.hpp"

#include <cstdarg>
#include <cstdio>

#include "boot_logo.hpp"
#include "cartridge_types.hpp"
#include "header_checksum.hpp"
#include "header_fields.hpp"
#include "padding.hpp"

namespace {

#if defined(__GNUC__)
__attribute__((format(printf, 2, 3)))
#endif
void add(std::vector<std::string>& lines, const char* format, ...) {
  char line[256];
  va_list arguments;
  va_start(arguments, format);
  // A message has room for 255 characters, its line break among them; vsnprintf cuts off the rest.
  std::vsnprintf(line, sizeof line, format, arguments);
  va_end(arguments);
  lines.emplace_back(line);
}

unsigned logo_bytes_wrong(const uint8_t* bank_0) {
  unsigned wrong = 0;
  for (size_t i = 0; i < boot_logo.size(); ++i) wrong += bank_0[boot_logo_offset + i] != boot_logo[i];
  return wrong;
}

}  // namespace

std::vector<std::string> header_problems(const uint8_t* bank_0, const ImageFacts& facts) {
  namespace at = header_offsets;
  std::vector<std::string> lines;
  if (const unsigned wrong = logo_bytes_wrong(bank_0))
    add(lines, "boot logo at 0x104: %u of its 48 bytes differ, the cartridge does not start\n", wrong);
  const uint8_t header = header_checksum(bank_0);
  if (bank_0[header_checksum_offset] != header)
    add(lines, "header checksum at 0x14D: stored %.2X, computed %.2X, the cartridge does not start\n",
        unsigned(bank_0[header_checksum_offset]), unsigned(header));
  const CartridgeType* type = cartridge_type_of(bank_0[at::cartridge_type]);
  if (!type) add(lines, "cartridge type %.2X at 0x147: no known mapper\n", unsigned(bank_0[at::cartridge_type]));

  if (facts.stored_crc != facts.computed_crc)
    add(lines, "global checksum at 0x14E: stored %.4X, computed %.4X\n", unsigned(facts.stored_crc),
        unsigned(facts.computed_crc));
  const uint8_t size_code = bank_0[at::size_code];
  const uint64_t kept = bytes_for_size_code(size_code);
  if (kept == 0) {
    add(lines, "size code %.2X at 0x148: no known size\n", unsigned(size_code));
  } else if (facts.image_length < kept || (facts.image_length > kept && !facts.past_repeats)) {
    add(lines, "size code %u at 0x148 gives %llu bytes, the image holds %llu\n", unsigned(size_code),
        static_cast<unsigned long long>(kept), static_cast<unsigned long long>(facts.image_length));
  }
  const uint8_t ram_code = bank_0[at::ram_size];
  const char* ram = ram_size_name(ram_code);
  if (!ram) {
    add(lines, "RAM size code %.2X at 0x149: no known size\n", unsigned(ram_code));
  } else if (type && !((type->ram_codes >> ram_code) & 1)) {
    add(lines, "RAM size %s at 0x149 does not fit %s, which takes %s\n", ram, type->name, ram_sizes_of(*type).c_str());
  }
  const uint8_t flag = bank_0[at::cgb_flag];
  if ((flag & 0x80) && !is_cgb_flag(flag))
    add(lines, "title byte %.2X at 0x143 is read as the Game Boy Color flag: 15 characters fit beside it\n",
        unsigned(flag));
  if (bank_0[at::sgb_flag] == sgb_functions && bank_0[at::old_licensee] != new_licensee_follows)
    add(lines, "Super Game Boy flag at 0x146 beside old licensee %.2X at 0x14B: the Super Game Boy needs 33\n",
        unsigned(bank_0[at::old_licensee]));
  return lines;
}
