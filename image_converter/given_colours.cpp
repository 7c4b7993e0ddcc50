#include "given_colours.hpp"

#include <cstdio>

#include "colour15.hpp"
#include "dos.hpp"
#include "files.hpp"
#include "output_file.hpp"

namespace {

using Palettes = std::vector<GivenPalette>;

// A palette file larger than this is no palette file: 256 colours in the
// widest text form are well under it.
constexpr size_t largest_palette_file = 1 << 20;

std::string text_of(std::string_view s) { return std::string(s); }

std::string_view trimmed(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t' || s.front() == '\r' || s.front() == '\n'))
    s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r' || s.back() == '\n'))
    s.remove_suffix(1);
  return s;
}

int hex_digit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  c = dos::to_lower(c);
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// "RRGGBB" or "RGB" (each digit twice) as 8-bit components; false for
// anything else.
bool parse_hex_colour(std::string_view digits, uint8_t rgb[3]) {
  if (digits.size() != 6 && digits.size() != 3) return false;
  for (char c : digits)
    if (hex_digit(c) < 0) return false;
  for (size_t k = 0; k < 3; ++k)
    rgb[k] = digits.size() == 6 ? uint8_t(hex_digit(digits[2 * k]) * 16 + hex_digit(digits[2 * k + 1]))
                                : uint8_t(hex_digit(digits[k]) * 17);
  return true;
}

GivenColour given_rgb(const uint8_t rgb[3]) { return GivenColour{colour15(rgb[0], rgb[1], rgb[2]), false}; }

// Colours in order, 4 to a palette, the last one holding what is left.
void append_in_fours(Palettes& palettes, const GivenColour& colour, size_t& placed) {
  if (placed % given_palette_room == 0) palettes.emplace_back();
  GivenPalette& palette = palettes.back();
  palette.colours[palette.count++] = colour;
  ++placed;
}

// The lines of a text file, without their line ends; a Ctrl-Z ends it.
template <typename Line>
void for_each_line(std::span<const uint8_t> bytes, Line line) {
  std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  if (const size_t end = text.find('\x1A'); end != std::string_view::npos) text = text.substr(0, end);
  unsigned number = 0;
  while (!text.empty()) {
    const size_t end = text.find('\n');
    const std::string_view one = text.substr(0, end);
    text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
    if (!line(++number, one)) return;
  }
}

bool starts_with_word(std::string_view line, std::string_view word) {
  return line.size() >= word.size() && dos::equal_ignoring_case(line.substr(0, word.size()), word);
}

// ---- the file kinds ----

// 8 bytes a palette: 4 colours of 15 bits, little-endian, as --palettes
// writes them.
bool read_pal(std::string_view name, std::span<const uint8_t> bytes, Palettes& palettes, std::string& why) {
  if (bytes.empty() || bytes.size() % 8 != 0) {
    why = "--colours takes a .pal file of 8 bytes a palette: " + text_of(name) + " is " +
          std::to_string(bytes.size()) + " bytes";
    return false;
  }
  for (size_t at = 0; at < bytes.size(); at += 8) {
    GivenPalette palette;
    for (size_t k = 0; k < 4; ++k)
      palette.colours[k] = GivenColour{uint16_t((bytes[at + 2 * k] | bytes[at + 2 * k + 1] << 8) & 0x7FFF), false};
    palette.count = 4;
    palettes.push_back(palette);
  }
  return true;
}

// Reads a decimal component, 0 to 255, at `p`; false when there is none.
bool scan_component(std::string_view& rest, uint8_t& value) {
  rest = trimmed(rest);
  size_t digits = 0;
  unsigned v = 0;
  while (digits < rest.size() && rest[digits] >= '0' && rest[digits] <= '9') {
    v = v * 10 + unsigned(rest[digits] - '0');
    if (v > 255) return false;
    ++digits;
  }
  if (digits == 0) return false;
  // A component ends at white space or at the line's end.
  if (digits < rest.size() && rest[digits] != ' ' && rest[digits] != '\t') return false;
  value = uint8_t(v);
  rest.remove_prefix(digits);
  return true;
}

// GIMP's palette: a "GIMP Palette" line, "Name:" and "Columns:" lines and
// comments, then a colour a line, "R G B" and its name.
bool read_gpl(std::string_view name, std::span<const uint8_t> bytes, Palettes& palettes, std::string& why) {
  size_t placed = 0;
  bool read = true;
  for_each_line(bytes, [&](unsigned number, std::string_view line) {
    line = trimmed(line);
    if (line.empty() || line.front() == '#' || starts_with_word(line, "GIMP Palette") ||
        starts_with_word(line, "Name:") || starts_with_word(line, "Columns:"))
      return true;
    std::string_view rest = line;
    uint8_t rgb[3];
    if (!scan_component(rest, rgb[0]) || !scan_component(rest, rgb[1]) || !scan_component(rest, rgb[2])) {
      why = "--colours takes a .gpl file of colour lines R G B, each 0 to 255: " + text_of(name) + " line " +
            std::to_string(number) + " is no colour: " + text_of(line);
      read = false;
      return false;
    }
    append_in_fours(palettes, given_rgb(rgb), placed);
    return true;
  });
  return read;
}

// One colour a line, RRGGBB (a '#' before it is taken too).
bool read_hex(std::string_view name, std::span<const uint8_t> bytes, Palettes& palettes, std::string& why) {
  size_t placed = 0;
  bool read = true;
  for_each_line(bytes, [&](unsigned number, std::string_view line) {
    line = trimmed(line);
    if (line.empty()) return true;
    uint8_t rgb[3];
    const std::string_view digits = line.front() == '#' ? line.substr(1) : line;
    if (digits.size() != 6 || !parse_hex_colour(digits, rgb)) {
      why = "--colours takes a .hex file of one colour a line, RRGGBB: " + text_of(name) + " line " +
            std::to_string(number) + " is no colour: " + text_of(line);
      read = false;
      return false;
    }
    append_in_fours(palettes, given_rgb(rgb), placed);
    return true;
  });
  return read;
}

// Adobe's colour table: 256 colours of 3 bytes; with its 4-byte trailer,
// the first of them that its count (big-endian) says.
bool read_act(std::string_view name, std::span<const uint8_t> bytes, Palettes& palettes, std::string& why) {
  constexpr size_t table = 3 * 256;
  if (bytes.size() != table && bytes.size() != table + 4) {
    why = "--colours takes an .act file of 768 bytes, or 772 with its count: " + text_of(name) + " is " +
          std::to_string(bytes.size()) + " bytes";
    return false;
  }
  size_t count = 256;
  if (bytes.size() == table + 4) {
    count = size_t(bytes[table] << 8 | bytes[table + 1]);
    if (count == 0 || count > 256) {
      why = "--colours takes an .act file that counts 1 to 256 colours: " + text_of(name) + " counts " +
            std::to_string(count);
      return false;
    }
  }
  size_t placed = 0;
  for (size_t i = 0; i < count; ++i) append_in_fours(palettes, given_rgb(&bytes[3 * i]), placed);
  return true;
}

// ---- the forms that --colours takes ----

enum class Match : uint8_t {
  word,       // the text is the word, in either case
  extension,  // the text names a file with the extension, in either case
  list,       // the text starts with '#' or the word clear: colours inline
};

using FileReader = bool (*)(std::string_view name, std::span<const uint8_t> bytes, Palettes& palettes,
                            std::string& why);

struct ColoursForm {
  const char* name;  // the word, or the extension with its dot
  Match match;
  GivenColours::Kind kind;
  FileReader read = nullptr;  // a file's kind: how its bytes are read
};

constexpr ColoursForm colours_forms[] = {
    {"lightest", Match::word, GivenColours::Kind::lightest},
    {"embedded", Match::word, GivenColours::Kind::embedded},
    {".pal", Match::extension, GivenColours::Kind::palettes, read_pal},
    {".gpl", Match::extension, GivenColours::Kind::palettes, read_gpl},
    {".hex", Match::extension, GivenColours::Kind::palettes, read_hex},
    {".act", Match::extension, GivenColours::Kind::palettes, read_act},
    {"inline", Match::list, GivenColours::Kind::palettes},
};

// The extension of a file's name: from its last '.' after the last folder
// separator on, or empty.
std::string_view extension_of(std::string_view name) {
  const size_t dot = name.rfind('.');
  if (dot == std::string_view::npos || dot < files::file_name_start(name)) return {};
  return name.substr(dot);
}

bool form_matches(const ColoursForm& form, std::string_view text) {
  switch (form.match) {
    case Match::word: return dos::equal_ignoring_case(text, form.name);
    case Match::extension: return dos::equal_ignoring_case(extension_of(text), form.name);
    case Match::list: {
      const std::string_view start = trimmed(text);
      return !start.empty() && (start.front() == '#' || starts_with_word(start, "clear"));
    }
  }
  return false;
}

const ColoursForm* form_of(std::string_view text) {
  for (const ColoursForm& form : colours_forms)
    if (form_matches(form, text)) return &form;
  return nullptr;
}

bool read_file(const ColoursForm& form, std::string_view text, Palettes& palettes, std::string& why) {
  const std::string name(text);
  std::FILE* file = files::open_input(name);
  if (!file) {
    why = "--colours takes a palette file that can be read: Error opening " + name;
    return false;
  }
  std::vector<uint8_t> bytes;
  const files::ReadStatus status = files::read_to_end(file, bytes, largest_palette_file);
  files::close_input(file);
  if (status == files::ReadStatus::failed) {
    why = "--colours takes a palette file that can be read: Error reading " + name;
    return false;
  }
  if (status == files::ReadStatus::too_large) {
    why = "--colours takes a palette file of up to " + std::to_string(largest_palette_file) + " bytes: " + name +
          " is larger";
    return false;
  }
  return form.read(text, bytes, palettes, why);
}

}  // namespace

const char* const given_colours_forms =
    "#RRGGBB or #RGB colours (, between colours, ; between palettes, clear for the clear pixels), "
    "lightest, embedded, or a .pal, .gpl, .hex or .act file";

bool parse_colour_list(std::string_view text, Palettes& palettes, std::string& why) {
  // A ';' at the end closes the last palette, as build lines often have it.
  std::string_view rest = trimmed(text);
  if (!rest.empty() && rest.back() == ';') rest = trimmed(rest.substr(0, rest.size() - 1));
  size_t palette_number = 0;
  while (true) {
    const size_t end = rest.find(';');
    std::string_view colours = trimmed(rest.substr(0, end));
    if (colours.empty()) {
      why = "--colours takes palettes of 1 to 4 colours: palette " + std::to_string(palette_number) + " is empty";
      return false;
    }
    // Counted past 4 so that the refusal says how many were given.
    GivenPalette palette;
    unsigned count = 0;
    while (true) {
      const size_t comma = colours.find(',');
      const std::string_view item = trimmed(colours.substr(0, comma));
      GivenColour colour;
      uint8_t rgb[3];
      if (dos::equal_ignoring_case(item, "clear")) {
        colour.clear = true;
      } else if (!item.empty() && item.front() == '#' && parse_hex_colour(item.substr(1), rgb)) {
        colour = given_rgb(rgb);
      } else {
        why = "--colours takes colours as #RRGGBB, #RGB or clear: \"" + text_of(item) + "\" is none";
        return false;
      }
      if (count < given_palette_room) palette.colours[count] = colour;
      ++count;
      if (comma == std::string_view::npos) break;
      colours.remove_prefix(comma + 1);
    }
    if (count > given_palette_room) {
      why = "--colours takes palettes of up to 4 colours: palette " + std::to_string(palette_number) + " has " +
            std::to_string(count);
      return false;
    }
    palette.count = uint8_t(count);
    palettes.push_back(palette);
    ++palette_number;
    if (end == std::string_view::npos) break;
    rest.remove_prefix(end + 1);
  }
  return true;
}

bool parse_palette_file(std::string_view extension, std::string_view name, std::span<const uint8_t> bytes,
                        Palettes& palettes, std::string& why) {
  for (const ColoursForm& form : colours_forms)
    if (form.match == Match::extension && dos::equal_ignoring_case(extension, form.name))
      return form.read(name, bytes, palettes, why);
  why = "--colours takes " + std::string(given_colours_forms) + ", not " + text_of(name);
  return false;
}

bool read_given_colours(std::string_view text, GivenColours& given, std::string& why) {
  given = GivenColours{};
  const ColoursForm* form = form_of(text);
  if (!form) {
    why = "--colours takes " + std::string(given_colours_forms) + ", not " + text_of(text);
    return false;
  }
  Palettes palettes;
  bool read = true;
  if (form->match == Match::list)
    read = parse_colour_list(text, palettes, why);
  else if (form->read)
    read = read_file(*form, text, palettes, why);
  if (!read) return false;
  if (form->match != Match::word && palettes.empty()) {
    why = "--colours takes a palette file of 1 colour or more: " + text_of(text) + " holds none";
    return false;
  }
  given.kind = form->kind;
  given.palettes = std::move(palettes);
  return true;
}

std::vector<GivenPalette> palettes_of_table(const uint8_t* rgb, size_t entries, const std::bitset<256>& clear) {
  Palettes palettes;
  size_t placed = 0;
  for (size_t i = 0; i < entries && i < clear.size(); ++i) {
    GivenColour colour = given_rgb(rgb + 3 * i);
    colour.clear = clear[i];
    append_in_fours(palettes, colour, placed);
  }
  return palettes;
}
