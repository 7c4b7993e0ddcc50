// The symbol files that linkers write, told apart by their content: rgblink's
// `BB:AAAA NAME` lines, WLA-DX's sections of labels and definitions, and
// sdcc's NoICE lines `DEF name 0xVALUE`.
#pragma once

#include <string_view>

#include "symbol_reader.hpp"

enum class SymbolFileKind { unknown, rgblink, wla, noi };

/// Reads a symbol file line by line. The kind is taken from the first line
/// that holds more than a comment: a section header ("[labels]") is WLA-DX,
/// a first word DEF (or another NoICE command such as LOAD) sdcc's,
/// anything else rgblink's.
class SymbolFileParser {
 public:
  /// One line: a symbol (its bank empty where the file gives none), a line
  /// to pass over (blank, a comment, a section or command that holds no
  /// symbols), or a line that does not belong to the file's kind.
  LineKind parse(std::string_view line, SymbolLine& symbol);
  SymbolFileKind kind() const { return kind_; }

 private:
  enum class Section { none, labels, definitions, other };

  LineKind parse_wla(std::string_view line, SymbolLine& symbol);
  LineKind parse_noi(std::string_view line, SymbolLine& symbol);

  SymbolFileKind kind_ = SymbolFileKind::unknown;
  Section section_ = Section::none;
};
