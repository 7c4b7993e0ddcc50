// The assemblers' forms of a constant definition, and what each accepts as
// a name and as a hexadecimal value.
#pragma once

#include <algorithm>
#include <array>
#include <cstring>
#include <string_view>

#include "block_writer.hpp"
#include "symbol_reader.hpp"

enum class Syntax { classic, rgbasm, wla, sdas, asmotor };

/// One syntax's line: the texts around the padded name and the value.
struct Form {
  Syntax syntax;
  const char* name;
  std::string_view before_name;   // text in front of the name
  std::string_view before_value;  // text between the padded name and the value
  std::string_view after_value;
};

constexpr std::array<Form, 5> forms = {{
    {Syntax::classic, "classic", "", " EQU 0", "h"},
    {Syntax::rgbasm, "rgbasm", "DEF ", " EQU $", ""},
    {Syntax::wla, "wla", ".DEFINE ", " $", ""},
    {Syntax::sdas, "sdas", "", " = 0x", ""},
    {Syntax::asmotor, "asmotor", "", " EQU $", ""},
}};

constexpr size_t name_field = 16;
static_assert([] {
  for (size_t k = 0; k < forms.size(); ++k)
    if (size_t(forms[k].syntax) != k) return false;
  return true;
}(), "forms stand in the order of Syntax");



/// The syntax of that name (classic, rgbasm, wla, sdas, asmotor); false for
/// any other.
bool find_syntax(std::string_view name, Syntax& syntax);

/// The syntax's own name, as --syntax takes it.
const char* syntax_name(Syntax syntax);

/// The hexadecimal digits of `value`, written as digits alone or with a
/// leading '$', "0x" or "0X", or a trailing 'h' or 'H'; false when it is no
/// such number.
bool hex_digits(std::string_view value, std::string_view& digits);

/// True when the syntax can define a constant of that name: a letter or '_'
/// first, then letters, digits and '_' (rgbasm also takes '#', '$' and '@';
/// a '.' makes a local label there, which no constant can be).
bool defines_name(Syntax syntax, std::string_view name);

/// Writes one constant's line: the name left-aligned in 16 columns, and the
/// value (classic: as it is, between "0" and "h"; the others: its digits).
void write_definition(BlockWriter& writer, Syntax syntax, std::string_view name, std::string_view value);

namespace syntax_detail {

// Copies `n` bytes; up to 16 of them without a call, in two moves that may
// overlap.
inline void copy_bytes(char* to, const char* from, size_t n) {
  if (n >= 8 && n <= 16) {
    std::memcpy(to, from, 8);
    std::memcpy(to + n - 8, from + n - 8, 8);
  } else if (n >= 4 && n < 8) {
    std::memcpy(to, from, 4);
    std::memcpy(to + n - 4, from + n - 4, 4);
  } else if (n < 4) {
    for (size_t k = 0; k < n; ++k) to[k] = from[k];
  } else {
    std::memcpy(to, from, n);
  }
}

// Copies `n` bytes where 16 can be read from `from` and written to `to`
// whatever `n` is: a word of up to 16 bytes in one move.
inline void copy_spare(char* to, const char* from, size_t n) {
  if (n <= 16)
    std::memcpy(to, from, 16);
  else
    std::memcpy(to, from, n);
}

// A fixed text, padded to `N` bytes so that it is stored in one move.
template <size_t N>
struct Padded {
  char bytes[N] = {};
  constexpr Padded(std::string_view text) {
    for (size_t k = 0; k < text.size() && k < N; ++k) bytes[k] = text[k];
  }
};

}  // namespace syntax_detail

/// The same in the form of `syntax`, known when compiling, so that copying
/// its fixed parts takes no call (the loop over a list's pairs takes this).
/// With `spare`, 16 bytes can be read from the start of the name and of the
/// value, however short they are.
template <Syntax syntax, bool spare = false>
inline void write_line(BlockWriter& writer, std::string_view name, std::string_view value) {
  constexpr std::string_view spaces = "                ";
  constexpr const Form& form = forms[size_t(syntax)];
  constexpr size_t fixed = form.before_name.size() + form.before_value.size() + form.after_value.size() + 2;
  static_assert(fixed + 16 <= 32 && BlockWriter::slack >= 32, "each fixed part is stored in one move of 8 or 16");
  static_assert(2 * longest_word + 32 <= BlockWriter::block, "the longest line fits in a block");
  static_assert(spare_bytes >= 16 + 2, "a value's digits come after at most two bytes of prefix");
  constexpr syntax_detail::Padded<8> before_name(form.before_name);
  constexpr syntax_detail::Padded<8> before_value(form.before_value);
  constexpr syntax_detail::Padded<8> after_value = [] {
    syntax_detail::Padded<8> text(form.after_value);
    text.bytes[form.after_value.size()] = '\r';
    text.bytes[form.after_value.size() + 1] = '\n';
    return text;
  }();
  char* p = writer.room(name.size() + value.size() + 32);
  std::memcpy(p, before_name.bytes, 8);
  p += form.before_name.size();
  // The name first, then the name field's spaces after it (where the
  // field is wider than the name).
  if constexpr (spare)
    syntax_detail::copy_spare(p, name.data(), name.size());
  else
    syntax_detail::copy_bytes(p, name.data(), name.size());
  std::memcpy(p + name.size(), spaces.data(), name_field);
  p += std::max(name.size(), name_field);
  std::memcpy(p, before_value.bytes, 8);
  p += form.before_value.size();
  if constexpr (spare)
    syntax_detail::copy_spare(p, value.data(), value.size());
  else
    syntax_detail::copy_bytes(p, value.data(), value.size());
  p += value.size();
  std::memcpy(p, after_value.bytes, 8);
  writer.commit(p + form.after_value.size() + 2);
}
