#include "options.hpp"

#include "dos.hpp"
#include "files.hpp"
#include "output_file.hpp"

namespace {

bool is_c_space(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

// Reads an unsigned decimal number: white space first, an optional '+',
// then digits. A minus sign or a number above 65,535 is refused, not
// wrapped; nothing is stored then.
bool scan_u16(const char*& p, uint16_t& value) {
  const char* s = p;
  while (is_c_space(*s)) ++s;
  if (*s == '+') ++s;
  if (*s < '0' || *s > '9') return false;
  uint32_t v = 0;
  while (*s >= '0' && *s <= '9') {
    v = v * 10 + uint32_t(*s++ - '0');
    if (v > UINT16_MAX) return false;
  }
  value = uint16_t(v);
  p = s;
  return true;
}

// The text after -s must read "=w,h"; each number is kept once read.
bool parse_size(PeltraOptions& options, const char* p) {
  if (*p++ != '=') return false;
  if (!scan_u16(p, options.picture_width)) return false;
  if (*p++ != ',') return false;
  return scan_u16(p, options.picture_height);
}

}  // namespace

uint16_t round_up_to_8(uint16_t size) {
  constexpr uint16_t largest = 65528;
  return size > largest ? largest : uint16_t((size + 7u) & ~7u);
}

std::string default_name(const std::string& input_name, const char* extension) {
  std::string name = input_name;
  const size_t dot = name.rfind('.');
  if (dot != std::string::npos && dot >= files::file_name_start(name)) name.erase(dot);
  return name + extension;
}

bool parse_option(PeltraOptions& options, const std::string& input_name, const std::string& argument) {
  const char* a = argument.c_str();
  if (a[0] != '-' && a[0] != '/') return false;
  std::string* name = nullptr;
  bool* unnamed = nullptr;
  const char* extension = nullptr;
  switch (dos::to_lower(a[1])) {
    case 'p': name = &options.screen_file_name; unnamed = &options.screen_file_unnamed; extension = ".p"; break;
    case 'm': name = &options.map_name; unnamed = &options.map_unnamed; extension = ".m"; break;
    case 'f': name = &options.font_name; unnamed = &options.font_unnamed; extension = ".f"; break;
    case 'v': name = &options.preview_name; unnamed = &options.preview_unnamed; extension = ".preview.png"; break;
    case 's': return parse_size(options, a + 2);
    case 'c': options.shades_from_colours = true; return true;
    default: return true;  // any other option is accepted and does nothing
  }
  *unnamed = false;
  if (a[2] == '=') {
    *name = argument.substr(3);
  } else if (files::is_standard_input(input_name)) {
    name->clear();
    *unnamed = true;
  } else {
    *name = default_name(input_name, extension);
  }
  return true;
}

bool read_options(PeltraOptions& options, const std::vector<std::string>& arguments, std::FILE* messages) {
  bool all_accepted = true;
  for (size_t i = 2; i < arguments.size(); ++i) {
    if (!parse_option(options, arguments[1], arguments[i])) {
      std::fprintf(messages, "syntax error \"%s\"\n", arguments[i].c_str());
      all_accepted = false;
    }
  }
  return all_accepted;
}
