/*
 * Turns option text into HeaderFields and those into header bytes, in three steps that must keep
 * their order. read_field_option takes one argument at a time and checks what a single value can
 * show, fields_agree compares the fields once all are read, and apply_fields writes them into bank
 * 0. A title too long beside the image's own colour flag is found only in the last step, where
 * bank 0 is at hand. An optional without a value leaves its bytes alone, which keeps "not given"
 * apart from a value of 0.
 */
#include "header_fields.hpp"

#include <algorithm>
#include <string_view>

#include "boot_logo.hpp"
#include "cartridge_types.hpp"

namespace {

// All three lengths count from 0x134: 11 bytes end before the maker code at 0x13F, 15 before the
// flag at 0x143, and 16 take in the flag's byte too.
constexpr size_t title_with_maker = 11;
constexpr size_t title_with_cgb_flag = 15;
constexpr size_t longest_title = 16;

// Text that the header holds as characters: printable ASCII.
bool printable(std::string_view text) {
  // Empty text passes, so "--title=" is accepted and clears the title.
  return std::all_of(text.begin(), text.end(), [](char c) { return c >= 0x20 && c <= 0x7E; });
}

int hex_digit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// A byte's value: decimal digits, or hexadecimal digits after "0x" or "$".
bool parse_byte(std::string_view text, uint8_t& value) {
  unsigned base = 10;
  // A prefix counts only with something after it: "0x" alone stays decimal and fails at the "x",
  // and "$" alone fails as no digit.
  if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
    text.remove_prefix(2);
    base = 16;
  } else if (text.size() > 1 && text[0] == '$') {
    text.remove_prefix(1);
    base = 16;
  }
  if (text.empty()) return false;
  unsigned number = 0;
  for (const char c : text) {
    const int digit = hex_digit(c);
    // hex_digit knows letters whatever the base, so the second test is what refuses "1a" as
    // decimal: 10 is not below 10.
    if (digit < 0 || unsigned(digit) >= base) return false;
    number = number * base + unsigned(digit);
    // Tested after each digit, so a long row of digits cannot wrap round to a small value: "256"
    // goes 2, 25, 256 and is refused.
    if (number > 255) return false;
  }
  value = uint8_t(number);
  return true;
}

// A RAM size code from a code (0 to 5) or a size in KiB (0, 8, 32, 64,
// 128; with a "K" or "KiB" after it, 2 as well).
bool parse_ram(std::string_view text, uint8_t& code) {
  bool size_only = false;
  for (const std::string_view unit : {"KiB", "KIB", "kiB", "kib", "K", "k"}) {
    // The unit needs something before it: a lone "K" is kept whole and then fails as a number.
    if (text.size() > unit.size() && text.substr(text.size() - unit.size()) == unit) {
      text.remove_suffix(unit.size());
      size_only = true;
      break;
    }
  }
  uint8_t number = 0;
  if (!parse_byte(text, number)) return false;
  // A bare number up to 5 is a code, the same number with a unit a size: "2" gives code 2, which
  // is 8 KiB, but "2K" gives code 1.
  if (!size_only && number <= 5) {
    code = number;
    return true;
  }
  // Sizes 0 and 2 get here only with a unit, the larger ones with or without. The codes do not
  // rise with the size: 64 KiB is 5, 128 KiB is 4.
  switch (number) {
    case 0: code = 0; return true;
    case 2: code = size_only ? 1 : 0; return size_only;
    case 8: code = 2; return true;
    case 32: code = 3; return true;
    case 128: code = 4; return true;
    case 64: code = 5; return true;
    default: return false;
  }
}

void refuse_number(const std::string& argument, std::FILE* messages) {
  std::fprintf(messages, "%s: give a number from 0 to 255 (decimal, or hexadecimal after 0x or $) !\n",
               argument.c_str());
}

// Options that take a value, and what the value is, for the message of one
// given without it. A bare --version stays an unknown option here, as it
// is beside a file name.
struct Valued {
  std::string_view name;
  std::string_view value;
};
// --pad is not listed because it is valid without a value. The second text goes only into the
// message; the values themselves are checked in read_field_option.
constexpr Valued valued[] = {
    {"--title", "TEXT"},   {"--maker", "XXXX"},  {"--cgb", "compatible|only"}, {"--licensee", "XX"},
    {"--old-licensee", "N"}, {"--mbc", "NAME|N"}, {"--ram", "N"},
};

}  // namespace

bool HeaderFields::sets_bytes() const {
  // The optionals are tested for holding a value, not for what it is: destination 0, from
  // --japanese, counts. pad and in_place are left out, as they set none of these fields.
  return title || maker || cgb_flag || sgb || licensee || old_licensee || cartridge_type || ram_code || destination ||
         rom_version || fix_logo || fix;
}

// Options without a value are matched whole first; the rest are split at "=". A refused value
// returns before its field is assigned, so the field keeps what it had, and an option given twice
// keeps its last value.
FieldOption read_field_option(const std::string& argument, HeaderFields& fields, std::FILE* messages) {
  if (argument == "--sgb") {
    fields.sgb = true;
  } else if (argument == "--japanese") {
    // destination keeps only the later of --japanese and --overseas, so both flags are stored for
    // fields_agree to see the clash.
    fields.japanese = true;
    fields.destination = 0;
  } else if (argument == "--overseas") {
    fields.overseas = true;
    fields.destination = 1;
  } else if (argument == "--fix-logo") {
    fields.fix_logo = true;
  } else if (argument == "--fix") {
    fields.fix = true;
  } else if (argument == "--in-place") {
    fields.in_place = true;
  } else if (argument == "--pad") {
    fields.pad = 0xFF;
  } else {
    // The first "=" splits, so a title may hold more of them: "--title=A=B" gives "A=B". Without
    // one, find returns npos and the name is the whole argument.
    const size_t equals = argument.find('=');
    const std::string_view name = std::string_view(argument).substr(0, equals);
    if (equals == std::string::npos) {
      for (const Valued& option : valued) {
        if (option.name != name) continue;
        std::fprintf(messages, "%s needs a value: %s=%.*s !\n", argument.c_str(), argument.c_str(),
                     int(option.value.size()), option.value.data());
        return FieldOption::refused;
      }
      return FieldOption::not_a_field;
    }
    const std::string value = argument.substr(equals + 1);
    uint8_t byte = 0;
    if (name == "--title") {
      if (!printable(value)) {
        std::fprintf(messages, "%s: a title is ASCII letters, digits, spaces and punctuation !\n", argument.c_str());
        return FieldOption::refused;
      }
      if (value.size() > longest_title) {
        std::fprintf(messages, "%s is %u characters, more than the %u that fit in a title !\n", argument.c_str(),
                     unsigned(value.size()), unsigned(longest_title));
        return FieldOption::refused;
      }
      fields.title = value;
    } else if (name == "--maker") {
      if (value.size() != 4 || !printable(value)) {
        std::fprintf(messages, "%s: a maker code is 4 ASCII characters !\n", argument.c_str());
        return FieldOption::refused;
      }
      fields.maker = value;
    } else if (name == "--licensee") {
      if (value.size() != 2 || !printable(value)) {
        std::fprintf(messages, "%s: a licensee code is 2 ASCII characters !\n", argument.c_str());
        return FieldOption::refused;
      }
      fields.licensee = value;
    } else if (name == "--cgb") {
      if (value == "compatible") {
        fields.cgb_flag = cgb_compatible;
      } else if (value == "only") {
        fields.cgb_flag = cgb_only;
      } else {
        std::fprintf(messages, "%s: give --cgb=compatible or --cgb=only !\n", argument.c_str());
        return FieldOption::refused;
      }
    } else if (name == "--old-licensee" || name == "--version" || name == "--pad") {
      if (!parse_byte(value, byte)) {
        refuse_number(argument, messages);
        return FieldOption::refused;
      }
      (name == "--old-licensee" ? fields.old_licensee : name == "--version" ? fields.rom_version : fields.pad) = byte;
    } else if (name == "--mbc") {
      // Names are tried before numbers. A number may be any byte, even one that header_problems
      // would report as no known mapper.
      if (const CartridgeType* type = cartridge_type_named(value)) {
        fields.cartridge_type = type->code;
      } else if (parse_byte(value, byte)) {
        fields.cartridge_type = byte;
      } else {
        std::fprintf(messages, "%s is no cartridge type: give a number from 0 to 255 or one of these names\n",
                     argument.c_str());
        print_cartridge_types(messages);
        return FieldOption::refused;
      }
    } else if (name == "--ram") {
      if (!parse_ram(value, byte)) {
        std::fprintf(messages, "%s: give a code from 0 to 5 or a size of 0, 8, 32, 64 or 128 KiB !\n",
                     argument.c_str());
        return FieldOption::refused;
      }
      fields.ram_code = byte;
    } else {
      return FieldOption::not_a_field;
    }
  }
  return FieldOption::read;
}

bool fields_agree(const HeaderFields& fields, std::FILE* messages) {
  if (fields.japanese && fields.overseas) {
    std::fprintf(messages, "--japanese and --overseas: give one of the two !\n");
    return false;
  }
  if (fields.title) {
    // The maker code is asked about first because it leaves less room: beside both options the
    // limit is 11. A limit of 16 cannot fail here, as read_field_option has refused longer titles,
    // so the message needs only two endings.
    const size_t room = fields.maker ? title_with_maker : fields.cgb_flag ? title_with_cgb_flag : longest_title;
    if (fields.title->size() > room) {
      std::fprintf(messages, "--title=%s is %u characters, more than the %u that fit %s !\n", fields.title->c_str(),
                   unsigned(fields.title->size()), unsigned(room),
                   fields.maker ? "beside --maker" : "beside --cgb");
      return false;
    }
  }
  // All three options write 0x14B, so an old licensee given as 0x33 agrees with the other two and
  // passes.
  if (fields.old_licensee && *fields.old_licensee != new_licensee_follows && (fields.sgb || fields.licensee)) {
    std::fprintf(messages, "--old-licensee=0x%.2X: %s needs 0x33 there !\n",
                 unsigned(*fields.old_licensee), fields.sgb ? "--sgb" : "--licensee");
    return false;
  }
  return true;
}

// Only a maker code asked for narrows the room. Without one, the title's room runs over 0x13F to
// 0x142, whatever the image holds there.
size_t title_room(const HeaderFields& fields, const uint8_t* bank_0) {
  if (fields.maker) return title_with_maker;
  if (fields.cgb_flag || is_cgb_flag(bank_0[header_offsets::cgb_flag])) return title_with_cgb_flag;
  return longest_title;
}

bool apply_fields(const HeaderFields& fields, uint8_t* bank_0, const std::string& input_name, std::FILE* messages) {
  namespace at = header_offsets;
  if (fields.title) {
    // The one test that can refuse comes before the first write, which is what leaves bank 0
    // unchanged on failure.
    const size_t room = title_room(fields, bank_0);
    if (fields.title->size() > room) {
      // Only an image's own flag gets here: the options were checked.
      std::fprintf(messages, "--title=%s is %u characters: %s has a Game Boy Color flag at 0x143, beside which %u fit !\n",
                   fields.title->c_str(), unsigned(fields.title->size()), input_name.c_str(), unsigned(room));
      return false;
    }
    // Clearing the whole room removes the tail of a longer old title. With room for 15, a title of
    // 5 characters leaves zeros from 0x139 to 0x142 and does not touch 0x143.
    std::fill(bank_0 + at::title, bank_0 + at::title + room, uint8_t{0});
    std::copy(fields.title->begin(), fields.title->end(), bank_0 + at::title);
  }
  // Without a new title, these 4 bytes still replace any title text at 0x13F to 0x142.
  if (fields.maker) std::copy(fields.maker->begin(), fields.maker->end(), bank_0 + at::maker);
  if (fields.cgb_flag) bank_0[at::cgb_flag] = *fields.cgb_flag;
  if (fields.licensee) {
    std::copy(fields.licensee->begin(), fields.licensee->end(), bank_0 + at::licensee);
    bank_0[at::old_licensee] = new_licensee_follows;
  }
  if (fields.sgb) {
    bank_0[at::sgb_flag] = sgb_functions;
    bank_0[at::old_licensee] = new_licensee_follows;
  }
  // Written after the two 0x33 above, so it would win over them; fields_agree lets only 0x33
  // through beside those options.
  if (fields.old_licensee) bank_0[at::old_licensee] = *fields.old_licensee;
  if (fields.cartridge_type) bank_0[at::cartridge_type] = *fields.cartridge_type;
  if (fields.ram_code) bank_0[at::ram_size] = *fields.ram_code;
  if (fields.destination) bank_0[at::destination] = *fields.destination;
  if (fields.rom_version) bank_0[at::rom_version] = *fields.rom_version;
  // The logo's 48 bytes at 0x104 end at 0x133, just before the title, so they overwrite none of
  // the fields set above.
  if (fields.fix_logo || fields.fix) write_boot_logo(bank_0);
  return true;
}
