// Turns a symbol list of name and value pairs into an assembler include
// file: a banner, one EQU line for each pair, a closing rule.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "symbol_reader.hpp"
#include "syntax.hpp"

/// How to read the symbol list and write the include file.
struct OrvaqOptions {
  Syntax syntax = Syntax::classic;
  bool syntax_given = false;  // --syntax: a last word without its value is told
  bool symbol_file = false;  // lines of a linker's symbol file, not pairs of words
  bool banks = false;        // with symbol_file: each symbol's bank as NAME_BANK too
};

struct ConversionResult {
  enum Status { converted, read_failed, value_not_hex, reserved_name, not_a_symbol } status = converted;
  std::string bad_value;  // value_not_hex: the value as it was written
  std::string bad_name;   // reserved_name: the name as it was written
  std::string last_name;  // a last word of a list of pairs, left without a value
  unsigned bad_line = 0;  // not_a_symbol: the line's number, from 1
  unsigned left_out = 0;  // symbols whose names the syntax cannot define
};

/// Converts the symbol list read from `list` into the include file written
/// to `include` (both binary streams; DOS text mode is applied here). The
/// include file is left incomplete when the result is not `converted`. In
/// a list of pairs, a syntax other than classic takes hexadecimal values
/// only and no name that its assembler reserves; a last word without a
/// value is dropped and given back as `last_name`.
/// `length`, when given, receives the count of bytes written.
ConversionResult convert_symbols(std::FILE* list, std::FILE* include, const OrvaqOptions& options,
                                 uint64_t* length = nullptr);

/// Converts the symbol list read from `list` into the include file written
/// to `include` (both binary streams; DOS text mode is applied here).
/// False when reading the list failed or a word was longer than
/// `longest_word`; write failures show in the stream.
bool convert_symbols(std::FILE* list, std::FILE* include);

/// The whole run: arguments (program name first) in, exit status out.
int run_orvaq(const std::vector<std::string>& arguments, std::FILE* messages);
