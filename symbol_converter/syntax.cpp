/*
 * Looks up syntaxes, checks names and values, and writes definition lines. The `forms` table
 * stands in the order of `Syntax`, so an enum value is also its index there. Checking and writing
 * are separate steps: `write_definition` puts down the name and value as they are given.
 */
#include "syntax.hpp"

#include <array>
#include <cstring>

namespace {

const Form& form_of(Syntax syntax) { return forms[size_t(syntax)]; }

bool is_letter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool is_digit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

bool find_syntax(std::string_view name, Syntax& syntax) {
  for (const Form& form : forms) {
    if (name == form.name) {
      syntax = form.syntax;
      return true;
    }
  }
  return false;
}

const char* syntax_name(Syntax syntax) { return form_of(syntax).name; }

bool hex_digits(std::string_view value, std::string_view& digits) {
  // The size checks leave a bare mark unstripped, so `$`, `0x` or `h` alone fails the digit test
  // below, while `0x1F` gives `1F`.
  if (value.size() > 1 && value.front() == '$')
    value.remove_prefix(1);
  else if (value.size() > 2 && value[0] == '0' && (value[1] == 'x' || value[1] == 'X'))
    value.remove_prefix(2);
  else if (value.size() > 1 && (value.back() == 'h' || value.back() == 'H'))
    value.remove_suffix(1);
  if (value.empty()) return false;
  for (char c : value)
    if (!is_hex_digit(c)) return false;
  digits = value;
  return true;
}

bool defines_name(Syntax syntax, std::string_view name) {
  if (name.empty() || !(is_letter(name[0]) || name[0] == '_')) return false;
  for (char c : name.substr(1)) {
    if (is_letter(c) || is_digit(c) || c == '_') continue;
    if (syntax == Syntax::rgbasm && (c == '#' || c == '$' || c == '@')) continue;
    return false;
  }
  return true;
}

// Turns a syntax known at run time into a template argument. `spare` stays false, so copying reads
// no byte past the end of the name or value.
void write_definition(BlockWriter& writer, Syntax syntax, std::string_view name, std::string_view value) {
  switch (syntax) {
    case Syntax::classic: return write_line<Syntax::classic>(writer, name, value);
    case Syntax::rgbasm: return write_line<Syntax::rgbasm>(writer, name, value);
    case Syntax::wla: return write_line<Syntax::wla>(writer, name, value);
    case Syntax::sdas: return write_line<Syntax::sdas>(writer, name, value);
    case Syntax::asmotor: return write_line<Syntax::asmotor>(writer, name, value);
  }
}
