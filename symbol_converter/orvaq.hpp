// Turns a symbol list of name and value pairs into an assembler include
// file: a banner, one EQU line for each pair, a closing rule.
#pragma once

#include <cstddef>
#include <cstdio>
#include <string>
#include <vector>

/// The longest word that a symbol list may hold, in bytes; a longer one is
/// a read error.
constexpr size_t longest_word = 65536;

/// Converts the symbol list read from `list` into the include file written
/// to `include` (both binary streams; DOS text mode is applied here).
/// False when reading the list failed or a word was longer than
/// `longest_word`; write failures show in the stream.
bool convert_symbols(std::FILE* list, std::FILE* include);

/// The whole run: arguments (program name first) in, exit status out.
int run_orvaq(const std::vector<std::string>& arguments, std::FILE* messages);
