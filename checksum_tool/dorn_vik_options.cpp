#include "dorn_vik_options.hpp"

#include <algorithm>
#include <optional>
#include <span>

#include "cartridge_types.hpp"
#include "nearest_word.hpp"

namespace {

// Text that the header holds as characters: printable ASCII.
bool printable(std::string_view text) {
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
    if (digit < 0 || unsigned(digit) >= base) return false;
    number = number * base + unsigned(digit);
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
    if (text.size() > unit.size() && text.substr(text.size() - unit.size()) == unit) {
      text.remove_suffix(unit.size());
      size_only = true;
      break;
    }
  }
  uint8_t number = 0;
  if (!parse_byte(text, number)) return false;
  if (!size_only && number <= 5) {
    code = number;
    return true;
  }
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

OptionRead refuse_number(const std::string& argument, std::FILE* messages) {
  std::fprintf(messages, "%s: give a number from 0 to 255 (decimal, or hexadecimal after 0x or $) !\n",
               argument.c_str());
  return OptionRead::refused;
}

// A value of a fixed list that is near one of its words: refused as an
// unknown option, naming the word meant.
OptionRead refuse_near_value(const std::string& argument, std::string_view name, std::string_view word,
                             std::FILE* messages) {
  std::fprintf(messages, "unknown option %s (did you mean --%.*s=%.*s?)\n", argument.c_str(), int(name.size()),
               name.data(), int(word.size()), word.data());
  return OptionRead::unknown;
}

enum class Takes {
  nothing,      // --sgb
  value,        // --title=TEXT
  maybe_value,  // --pad or --pad=BYTE
};

using Value = std::optional<std::string_view>;  // the text after '=', when there is one
using Reader = OptionRead (*)(const std::string& argument, Value value, DornVikOptions& options, std::FILE* messages);

struct LongOption {
  std::string_view name;   // without its two dashes
  Takes takes;
  std::string_view shape;  // what the value is, for the message of one given without it
  Reader read;             // null for an option that stands only alone (--help)
  bool alone_too = false;  // also an option that stands alone: bare beside a name, it is unknown
};

OptionRead read_title(const std::string& argument, Value value, DornVikOptions& options, std::FILE* messages) {
  // Its length is checked once every option is read: the room depends on
  // --cgb and --maker, wherever they stand.
  if (!printable(*value)) {
    std::fprintf(messages, "%s: a title is ASCII letters, digits, spaces and punctuation !\n", argument.c_str());
    return OptionRead::refused;
  }
  options.fields.title = std::string(*value);
  return OptionRead::read;
}

// A code of `length` printable characters.
OptionRead read_code(const std::string& argument, std::string_view value, size_t length, const char* what,
                     std::optional<std::string>& field, std::FILE* messages) {
  if (value.size() != length || !printable(value)) {
    std::fprintf(messages, "%s: a %s code is %u ASCII characters !\n", argument.c_str(), what, unsigned(length));
    return OptionRead::refused;
  }
  field = std::string(value);
  return OptionRead::read;
}

OptionRead read_cgb(const std::string& argument, Value value, DornVikOptions& options, std::FILE* messages) {
  static constexpr std::string_view words[] = {"compatible", "only"};
  if (*value == words[0]) {
    options.fields.cgb_flag = cgb_compatible;
  } else if (*value == words[1]) {
    options.fields.cgb_flag = cgb_only;
  } else if (const std::string_view near = nearest_known(*value, {std::begin(words), std::end(words)});
             !near.empty()) {
    return refuse_near_value(argument, "cgb", near, messages);
  } else {
    std::fprintf(messages, "%s: give --cgb=compatible or --cgb=only !\n", argument.c_str());
    return OptionRead::refused;
  }
  return OptionRead::read;
}

// The name of a cartridge type that a misspelt name is near, compared as
// names are matched (case, '_', '+' and ' ' alike); empty for none.
std::string_view near_cartridge_type(std::string_view typed) {
  const std::vector<std::string_view> names = cartridge_type_names();
  std::vector<std::string> folded;
  for (const std::string_view name : names) folded.push_back(folded_type_name(name));
  const std::vector<std::string_view> known(folded.begin(), folded.end());
  const std::string typed_folded = folded_type_name(typed);
  const std::string_view near = nearest_known(typed_folded, known);
  if (near.empty()) return {};
  return names[size_t(std::find(known.begin(), known.end(), near) - known.begin())];
}

OptionRead read_mbc(const std::string& argument, Value value, DornVikOptions& options, std::FILE* messages) {
  uint8_t byte = 0;
  if (const CartridgeType* type = cartridge_type_named(*value)) {
    options.fields.cartridge_type = type->code;
  } else if (parse_byte(*value, byte)) {
    options.fields.cartridge_type = byte;
  } else if (const std::string_view near = near_cartridge_type(*value); !near.empty()) {
    return refuse_near_value(argument, "mbc", near, messages);
  } else {
    std::fprintf(messages, "%s is no cartridge type: give a number from 0 to 255 or one of these names\n",
                 argument.c_str());
    print_cartridge_types(messages);
    return OptionRead::refused;
  }
  return OptionRead::read;
}

OptionRead read_ram(const std::string& argument, Value value, DornVikOptions& options, std::FILE* messages) {
  uint8_t code = 0;
  if (!parse_ram(*value, code)) {
    std::fprintf(messages, "%s: give a code from 0 to 5 or a size of 0, 8, 32, 64 or 128 KiB !\n", argument.c_str());
    return OptionRead::refused;
  }
  options.fields.ram_code = code;
  return OptionRead::read;
}

// An option whose value is one byte, into `field`.
template <std::optional<uint8_t> HeaderFields::*field>
OptionRead read_byte(const std::string& argument, Value value, DornVikOptions& options, std::FILE* messages) {
  uint8_t byte = 0;
  if (!parse_byte(*value, byte)) return refuse_number(argument, messages);
  options.fields.*field = byte;
  return OptionRead::read;
}

// An option that sets one of the run's flags, or one of the fields'.
template <bool DornVikOptions::*flag>
OptionRead set_flag(const std::string&, Value, DornVikOptions& options, std::FILE*) {
  options.*flag = true;
  return OptionRead::read;
}
template <bool HeaderFields::*flag>
OptionRead set_field(const std::string&, Value, DornVikOptions& options, std::FILE*) {
  options.fields.*flag = true;
  return OptionRead::read;
}

// Each option's row. Options are matched by name as typed, case and all.
const LongOption long_options[] = {
    {"fix-header", Takes::nothing, "", set_flag<&DornVikOptions::fix_header>},
    {"check", Takes::nothing, "", set_flag<&DornVikOptions::check>},
    {"fix", Takes::nothing, "", set_field<&HeaderFields::fix>},
    {"fix-logo", Takes::nothing, "", set_field<&HeaderFields::fix_logo>},
    {"pad", Takes::maybe_value, "BYTE",
     [](const std::string& argument, Value value, DornVikOptions& options, std::FILE* messages) {
       uint8_t byte = 0xFF;
       if (value && !parse_byte(*value, byte)) return refuse_number(argument, messages);
       options.fields.pad = byte;
       return OptionRead::read;
     }},
    {"in-place", Takes::nothing, "", set_field<&HeaderFields::in_place>},
    {"title", Takes::value, "TEXT", read_title},
    {"maker", Takes::value, "XXXX",
     [](const std::string& argument, Value value, DornVikOptions& options, std::FILE* messages) {
       return read_code(argument, *value, 4, "maker", options.fields.maker, messages);
     }},
    {"cgb", Takes::value, "compatible|only", read_cgb},
    {"sgb", Takes::nothing, "", set_field<&HeaderFields::sgb>},
    {"licensee", Takes::value, "XX",
     [](const std::string& argument, Value value, DornVikOptions& options, std::FILE* messages) {
       return read_code(argument, *value, 2, "licensee", options.fields.licensee, messages);
     }},
    {"old-licensee", Takes::value, "N", read_byte<&HeaderFields::old_licensee>},
    {"mbc", Takes::value, "NAME|N", read_mbc},
    {"ram", Takes::value, "N", read_ram},
    {"japanese", Takes::nothing, "",
     [](const std::string&, Value, DornVikOptions& options, std::FILE*) {
       options.fields.japanese = true;
       options.fields.destination = 0;
       return OptionRead::read;
     }},
    {"overseas", Takes::nothing, "",
     [](const std::string&, Value, DornVikOptions& options, std::FILE*) {
       options.fields.overseas = true;
       options.fields.destination = 1;
       return OptionRead::read;
     }},
    {"version", Takes::value, "N", read_byte<&HeaderFields::rom_version>, true},
    {"help", Takes::nothing, "", nullptr, true},
};

const LongOption* long_option_named(std::string_view name) {
  for (const LongOption& option : long_options)
    if (option.name == name) return &option;
  return nullptr;
}

// "unknown option", and the option nearest to the name typed when one is
// near and is other than what was typed (a bare --version beside a name is
// no typo).
OptionRead refuse_unknown(const std::string& argument, std::string_view name, std::FILE* messages) {
  std::vector<std::string_view> names;
  for (const LongOption& option : long_options) names.push_back(option.name);
  const std::string_view near = nearest_known(name, names);
  if (near.empty() || "--" + std::string(near) == argument) {
    std::fprintf(messages, "unknown option %s\n", argument.c_str());
  } else {
    std::fprintf(messages, "unknown option %s (did you mean --%.*s?)\n", argument.c_str(), int(near.size()),
                 near.data());
  }
  return OptionRead::unknown;
}

}  // namespace

std::string_view nearest_known(std::string_view typed, const std::vector<std::string_view>& known) {
  const std::string_view best = nearest_word(typed, std::span<const std::string_view>(known));
  if (best.empty()) return best;
  const size_t distance = edit_distance(typed, best);
  for (const std::string_view word : known)
    if (word != best && edit_distance(typed, word) == distance) return {};
  return best;
}

OptionRead read_option(const std::string& argument, DornVikOptions& options, std::FILE* messages) {
  const std::string_view word = std::string_view(argument).substr(2);
  const size_t equals = word.find('=');
  const std::string_view name = word.substr(0, equals);
  const Value value = equals == std::string_view::npos ? Value() : Value(word.substr(equals + 1));
  const LongOption* option = long_option_named(name);
  if (!option || !option->read || (option->takes == Takes::nothing && value))
    return refuse_unknown(argument, name, messages);
  if (option->takes == Takes::value && !value) {
    if (option->alone_too) return refuse_unknown(argument, name, messages);
    std::fprintf(messages, "%s needs a value: %s=%.*s !\n", argument.c_str(), argument.c_str(),
                 int(option->shape.size()), option->shape.data());
    return OptionRead::refused;
  }
  return option->read(argument, value, options, messages);
}

bool read_command_line(const std::vector<std::string>& arguments, DornVikOptions& options,
                       std::vector<std::string>& names, std::FILE* messages) {
  for (size_t k = 1; k < arguments.size(); ++k) {
    const std::string& argument = arguments[k];
    if (argument.compare(0, 2, "--") != 0) {
      names.push_back(argument);
      continue;
    }
    const OptionRead read = read_option(argument, options, messages);
    if (read == OptionRead::unknown) std::fputs(usage_line, messages);
    if (read != OptionRead::read) return false;
  }
  // --fix is all that the boot ROM checks: the logo and the header checksum
  // (the global checksum is in every copy).
  if (options.fields.fix) options.fix_header = true;
  return fields_agree(options.fields, messages);
}
