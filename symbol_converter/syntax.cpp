#include "syntax.hpp"

#include <array>
#include <cstring>

namespace {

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

const Form& form_of(Syntax syntax) { return forms[size_t(syntax)]; }

bool is_hex_digit(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }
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

namespace {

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

// Writes one line in the form of `syntax`, known when compiling, so that
// copying its fixed parts takes no call.
template <Syntax syntax>
void write_line(dos::TextWriter& writer, std::string_view name, std::string_view value) {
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
  copy_bytes(p, name.data(), name.size());
  p += name.size() + padding;
  std::memcpy(p, form.before_value.data(), form.before_value.size());
  p += form.before_value.size();
  copy_bytes(p, value.data(), value.size());
  p += value.size();
  std::memcpy(p, form.after_value.data(), form.after_value.size());
  p += form.after_value.size();
  std::memcpy(p, "\r\n", 2);
}

}  // namespace

void write_definition(dos::TextWriter& writer, Syntax syntax, std::string_view name, std::string_view value) {
  switch (syntax) {
    case Syntax::classic: return write_line<Syntax::classic>(writer, name, value);
    case Syntax::rgbasm: return write_line<Syntax::rgbasm>(writer, name, value);
    case Syntax::wla: return write_line<Syntax::wla>(writer, name, value);
    case Syntax::sdas: return write_line<Syntax::sdas>(writer, name, value);
    case Syntax::asmotor: return write_line<Syntax::asmotor>(writer, name, value);
  }
}
