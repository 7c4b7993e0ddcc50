// The assemblers' forms of a constant definition, and what each accepts as
// a name and as a hexadecimal value.
#pragma once

#include <array>
#include <cstring>
#include <string_view>

#include "dos.hpp"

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
void write_definition(dos::TextWriter& writer, Syntax syntax, std::string_view name, std::string_view value);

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

}  // namespace syntax_detail

/// The same in the form of `syntax`, known when compiling, so that copying
/// its fixed parts takes no call (the loop over a list's pairs takes this).
template <Syntax syntax>
inline void write_line(dos::TextWriter& writer, std::string_view name, std::string_view value) {
  constexpr std::string_view spaces = "                ";
  constexpr const Form& form = forms[size_t(syntax)];
  const size_t padding = name.size() < name_field ? name_field - name.size() : 0;
  const size_t length = form.before_name.size() + name.size() + padding + form.before_value.size() + value.size() +
                        form.after_value.size() + 2;
  if (length > dos::TextWriter::capacity) {  // a name or value of a size no line has
    writer.write_plain(form.before_name);
    writer.write_plain(name);
    writer.write_plain(spaces.substr(0, padding));
    writer.write_plain(form.before_value);
    writer.write_plain(value);
    writer.write_plain(form.after_value);
    writer.end_line();
    return;
  }
  char* p = writer.reserve(length);
  std::memcpy(p, form.before_name.data(), form.before_name.size());
  p += form.before_name.size();
  // The name field's spaces first, then the name over them.
  std::memcpy(p, spaces.data(), name_field);
  syntax_detail::copy_bytes(p, name.data(), name.size());
  p += name.size() + padding;
  std::memcpy(p, form.before_value.data(), form.before_value.size());
  p += form.before_value.size();
  syntax_detail::copy_bytes(p, value.data(), value.size());
  p += value.size();
  std::memcpy(p, form.after_value.data(), form.after_value.size());
  p += form.after_value.size();
  std::memcpy(p, "\r\n", 2);
}


