#include "options.hpp"

#include <string_view>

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

// Sets `name` from "=<name>" at `rest`, or to the default for the input;
// with standard input a default stays empty and the output is marked unnamed.
void set_output_name(std::string& name, bool& unnamed, const std::string& input_name, const char* rest,
                     const char* extension) {
  unnamed = false;
  if (*rest == '=') {
    name = rest + 1;
  } else if (files::is_standard_input(input_name)) {
    name.clear();
    unnamed = true;
  } else {
    name = default_name(input_name, extension);
  }
}

// Reads "=N" with N from `low` to `high`, nothing after it.
bool parse_number(const char* p, uint16_t low, uint16_t high, uint16_t& value) {
  uint16_t v = 0;
  if (*p++ != '=' || !scan_u16(p, v) || *p != '\0' || v < low || v > high) return false;
  value = v;
  return true;
}

// Reads "=WxH" (either case of x), each a multiple of 8 from 8 to 256.
bool parse_block_size(const char* p, uint16_t& width, uint16_t& height) {
  uint16_t w = 0, h = 0;
  if (*p++ != '=' || !scan_u16(p, w) || dos::to_lower(*p++) != 'x' || !scan_u16(p, h) || *p != '\0') return false;
  const auto fits = [](uint16_t v) { return v >= 8 && v <= 256 && v % 8 == 0; };
  if (!fits(w) || !fits(h)) return false;
  width = w;
  height = h;
  return true;
}

// An option that starts with "--": colour mode and its options, by name in
// either case. Any other such word is accepted and does nothing, as unknown
// options always were.
bool parse_long_option(PeltraOptions& options, const std::string& input_name, const std::string& argument) {
  const std::string_view word = std::string_view(argument).substr(2);
  const size_t equals = word.find('=');
  const std::string_view name = word.substr(0, equals);
  const char* rest = argument.c_str() + 2 + name.size();
  const auto is = [&](const char* known) { return dos::equal_ignoring_case(name, known); };
  const auto colour_only = [&] {
    if (options.colour_only.empty()) options.colour_only = argument;
  };
  if (is("cgb")) {
    options.colour = true;
    return *rest == '\0';
  }
  if (is("flip")) {
    if (options.flip_given.empty()) options.flip_given = argument;
    options.flip = true;
    return *rest == '\0';
  }
  const auto sprites_only = [&] {
    if (options.sprites_only.empty()) options.sprites_only = argument;
  };
  if (is("sprites")) return parse_block_size(rest, options.frame_width, options.frame_height);
  if (is("obj16")) {
    sprites_only();
    options.tall_objects = true;
    return *rest == '\0';
  }
  if (is("pivot")) {
    sprites_only();
    const char* p = rest;
    uint16_t x = 0, y = 0;
    if (*p++ != '=' || !scan_u16(p, x) || *p++ != ',' || !scan_u16(p, y) || *p != '\0') return false;
    options.pivot_x = x;
    options.pivot_y = y;
    return true;
  }
  if (is("metasprites")) {
    sprites_only();
    set_output_name(options.metasprites_name, options.metasprites_unnamed, input_name, rest, ".spr");
    return true;
  }
  if (is("max-palettes")) {
    colour_only();
    uint16_t n = 0;
    if (!parse_number(rest, 1, 8, n)) return false;
    options.max_palettes = uint8_t(n);
    return true;
  }
  if (is("base")) {
    colour_only();
    return parse_number(rest, 0, 255, options.base);
  }
  if (is("source")) {
    if (*rest != '=' || !parse_source_syntax(rest + 1, options.source_syntax)) return false;
    options.source = true;
    return true;
  }
  if (is("metatiles")) return parse_block_size(rest, options.metatile_width, options.metatile_height);
  if (is("metatile-defs")) {
    if (options.metatiles_only.empty()) options.metatiles_only = argument;
    set_output_name(options.metatile_defs_name, options.metatile_defs_unnamed, input_name, rest, ".mtd");
    return true;
  }
  if (is("tileset")) {
    if (*rest != '=' || rest[1] == '\0') return false;
    options.tileset_name = rest + 1;
    return true;
  }
  if (is("attributes") || is("palettes")) {
    colour_only();
    if (is("attributes"))
      set_output_name(options.attributes_name, options.attributes_unnamed, input_name, rest, ".atr");
    else
      set_output_name(options.palettes_name, options.palettes_unnamed, input_name, rest, ".pal");
    return true;
  }
  return true;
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
  if (a[0] == '-' && a[1] == '-') return parse_long_option(options, input_name, argument);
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
  set_output_name(*name, *unnamed, input_name, a + 2, extension);
  return true;
}

bool read_options(PeltraOptions& options, const std::vector<std::string>& arguments, std::FILE* messages) {
  bool all_accepted = true;
  for (size_t i = 2; i < arguments.size(); ++i) {
    if (!parse_option(options, arguments[1], arguments[i])) {
      std::fprintf(messages, "syntax error \"%s\"\n", arguments[i].c_str());
      all_accepted = false;
      if (arguments[i].compare(0, 2, "--") == 0) options.long_option_refused = true;
    }
  }
  return all_accepted;
}
