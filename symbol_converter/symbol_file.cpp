#include "symbol_file.hpp"

namespace {

constexpr auto white = is_white_char;

// Takes the next word of `line`, and the white space after it.
std::string_view take_word(std::string_view& line) {
  const size_t length = run_of(line, [](char c) { return !white(c); });
  const std::string_view word = line.substr(0, length);
  line.remove_prefix(length);
  line.remove_prefix(run_of(line, white));
  return word;
}

bool all_hex(std::string_view text) { return !text.empty() && run_of(text, is_hex_digit) == text.size(); }

// The NoICE commands besides DEF that a debug file may hold: they name
// files, lines and functions, no symbols.
bool is_noice_command(std::string_view word) {
  for (std::string_view command : {"LOAD", "FILE", "SFILE", "LINE", "SLINE", "FUNC", "SFUNC", "ENDF", "CD"})
    if (word == command) return true;
  return false;
}

}  // namespace

LineKind SymbolFileParser::parse(std::string_view line, SymbolLine& symbol) {
  const std::string_view content = line_content(line);
  if (content.empty()) return LineKind::blank;
  if (kind_ == SymbolFileKind::unknown) {
    std::string_view rest = content;
    const std::string_view first = take_word(rest);
    kind_ = content.front() == '['                     ? SymbolFileKind::wla
            : first == "DEF" || is_noice_command(first) ? SymbolFileKind::noi
                                                        : SymbolFileKind::rgblink;
  }
  switch (kind_) {
    case SymbolFileKind::wla: return parse_wla(content, symbol);
    case SymbolFileKind::noi: return parse_noi(content, symbol);
    case SymbolFileKind::rgblink:
    case SymbolFileKind::unknown: break;
  }
  return parse_symbol_line(content, symbol);
}

// Sections "[labels]" (BB:AAAA NAME) and "[definitions]" (VALUE NAME, the
// value in hexadecimal); every other section, such as "[information]" or
// "[breakpoints]", holds no symbols and is passed over.
LineKind SymbolFileParser::parse_wla(std::string_view line, SymbolLine& symbol) {
  if (line.front() == '[') {
    if (line.back() != ']') return LineKind::other;
    const std::string_view name = line.substr(1, line.size() - 2);
    section_ = name == "labels" ? Section::labels : name == "definitions" ? Section::definitions : Section::other;
    return LineKind::blank;
  }
  switch (section_) {
    case Section::labels: return parse_symbol_line(line, symbol);
    case Section::definitions: {
      const std::string_view value = take_word(line);
      const std::string_view name = take_word(line);
      if (!all_hex(value) || name.empty() || !line.empty()) return LineKind::other;
      symbol = SymbolLine{{}, value, name};
      return LineKind::symbol;
    }
    case Section::other: return LineKind::blank;
    case Section::none: break;
  }
  return LineKind::other;
}

// DEF lines give symbols; the other NoICE commands (LOAD, FILE, FUNC and
// the like) hold none. Any other line is no line of such a file.
LineKind SymbolFileParser::parse_noi(std::string_view line, SymbolLine& symbol) {
  const std::string_view command = take_word(line);
  if (command != "DEF") return is_noice_command(command) ? LineKind::blank : LineKind::other;
  const std::string_view name = take_word(line);
  std::string_view value = take_word(line);
  if (name.empty() || value.size() < 3 || value[0] != '0' || (value[1] != 'x' && value[1] != 'X') || !line.empty())
    return LineKind::other;
  value.remove_prefix(2);
  if (!all_hex(value)) return LineKind::other;
  symbol = SymbolLine{{}, value, name};
  return LineKind::symbol;
}
