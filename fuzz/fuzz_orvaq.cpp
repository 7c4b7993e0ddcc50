// The symbol converter from the bytes of a symbol list to the bytes of the
// include file, checked against a plain model of the format: CR dropped,
// Ctrl-Z ends the list, words split at the six white-space bytes (or, for a
// symbol file, lines split at line feeds), one definition line for each
// complete pair or symbol between the banner and the closing lines, the
// first reserved name, bad value or line reported, and a last word without
// a value given back. A symbol file is rgblink's, WLA-DX's or
// sdcc's, as its first line says, and with --banks each bank follows its
// symbol. The first input byte chooses the options: its low three bits the
// syntax (modulo 5), bit 3 a symbol file, bit 4 (with bit 3) --banks; bits
// 5 to 7 all set (one input in eight, since such a list costs some 64 KiB
// more to read) put the list behind line feeds that fill all but the last
// 0 to 127 bytes (the second input byte's low seven bits) of the reader's
// first buffer, so that the list crosses from one buffer to the next.
#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "dos.hpp"
#include "fuzz_check.hpp"
#include "orvaq.hpp"
#include "reserved_words.hpp"

namespace {

bool white(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }
bool hex(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }
bool all_hex(const std::string& s) {
  if (s.empty()) return false;
  for (char c : s)
    if (!hex(c)) return false;
  return true;
}

// The digits of a hexadecimal value in one of its four forms, or "".
std::string digits_of(const std::string& v) {
  std::string d;
  if (v.size() > 1 && v[0] == '$') d = v.substr(1);
  else if (v.size() > 2 && v[0] == '0' && (v[1] == 'x' || v[1] == 'X')) d = v.substr(2);
  else if (v.size() > 1 && (v.back() == 'h' || v.back() == 'H')) d = v.substr(0, v.size() - 1);
  else d = v;
  return all_hex(d) ? d : "";
}

bool name_ok(Syntax syntax, const std::string& n) {
  auto letter = [](char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_'; };
  if (n.empty() || !letter(n[0])) return false;
  for (char c : n) {
    const bool extra = syntax == Syntax::rgbasm && (c == '#' || c == '$' || c == '@');
    if (!letter(c) && !(c >= '0' && c <= '9') && !extra) return false;
  }
  return true;
}

// The table's words, searched one by one.
bool reserved(Syntax syntax, const std::string& n) {
  const ReservedWords words = reserved_words(syntax);
  for (std::string_view w : words.any_case)
    if (dos::equal_ignoring_case(w, n)) return true;
  for (std::string_view w : words.exact)
    if (w == n) return true;
  return false;
}

std::string line_of(Syntax syntax, std::string name, const std::string& value) {
  if (name.size() < 16) name.resize(16, ' ');
  switch (syntax) {
    case Syntax::classic: return name + " EQU 0" + value + "h\r\n";
    case Syntax::rgbasm: return "DEF " + name + " EQU $" + value + "\r\n";
    case Syntax::wla: return ".DEFINE " + name + " $" + value + "\r\n";
    case Syntax::sdas: return name + " = 0x" + value + "\r\n";
    case Syntax::asmotor: return name + " EQU $" + value + "\r\n";
  }
  return "";
}

// The text as DOS text mode reads it.
std::string text_of(const uint8_t* data, size_t size) {
  std::string text;
  for (size_t k = 0; k < size && data[k] != 0x1A; ++k)
    if (data[k] != '\r') text.push_back(char(data[k]));
  return text;
}

ConversionResult model(const std::string& text, const OrvaqOptions& options, std::string& lines) {
  ConversionResult result;
  if (!options.symbol_file) {
    std::vector<std::string> words(1);
    for (char c : text) {
      if (white(c)) {
        if (!words.back().empty()) words.emplace_back();
      } else {
        words.back().push_back(c);
      }
    }
    if (words.back().empty()) words.pop_back();
    for (size_t k = 0; k < words.size(); k += 2) {
      if (words[k].size() > longest_word || (k + 1 < words.size() && words[k + 1].size() > longest_word)) {
        result.status = ConversionResult::read_failed;
        return result;
      }
      if (k + 1 == words.size()) {  // a word left over
        result.last_name = words[k];
        break;
      }
      std::string value = words[k + 1];
      if (options.syntax != Syntax::classic) {
        if (reserved(options.syntax, words[k])) {
          result.status = ConversionResult::reserved_name;
          result.bad_name = words[k];
          return result;
        }
        value = digits_of(value);
        if (value.empty()) {
          result.status = ConversionResult::value_not_hex;
          result.bad_value = words[k + 1];
          return result;
        }
      }
      lines += line_of(options.syntax, words[k], value);
    }
    return result;
  }
  std::vector<std::string> all(1);
  for (char c : text) {
    if (c == '\n') all.emplace_back();
    else all.back().push_back(c);
  }
  if (all.back().empty()) all.pop_back();
  // The kind of file, from its first line that holds more than a comment.
  enum { unknown, rgblink, wla, noi } kind = unknown;
  enum { none, labels, definitions, other } section = none;
  const std::vector<std::string> noice = {"LOAD", "FILE", "SFILE", "LINE", "SLINE", "FUNC", "SFUNC", "ENDF", "CD"};
  for (size_t k = 0; k < all.size(); ++k) {
    std::string line = all[k];
    const auto bad = [&] {
      result.status = ConversionResult::not_a_symbol;
      result.bad_line = unsigned(k + 1);
      return result;
    };
    if (line.size() > longest_word) return bad();
    line = line.substr(0, line.find(';'));
    std::vector<std::string> words(1);
    for (char c : line) {
      if (white(c)) {
        if (!words.back().empty()) words.emplace_back();
      } else {
        words.back().push_back(c);
      }
    }
    if (words.back().empty()) words.pop_back();
    if (words.empty()) continue;
    if (kind == unknown) {
      const bool command = words[0] == "DEF" || std::find(noice.begin(), noice.end(), words[0]) != noice.end();
      kind = words[0][0] == '[' ? wla : command ? noi : rgblink;
    }
    // A `BB:AAAA NAME` line: bank, address, name.
    std::string bank, value, name;
    const auto bank_line = [&] {
      const size_t colon = words[0].find(':');
      if (words.size() != 2 || colon == std::string::npos || colon == 0 || !all_hex(words[0].substr(0, colon)) ||
          words[0].size() != colon + 5 || !all_hex(words[0].substr(colon + 1)))
        return false;
      bank = words[0].substr(0, colon);
      value = words[0].substr(colon + 1);
      name = words[1];
      return true;
    };
    if (kind == rgblink) {
      if (!bank_line()) return bad();
    } else if (kind == wla) {
      if (words[0][0] == '[') {
        // The whole line between its white space is the header.
        const size_t first = line.find('[');
        size_t last = line.size();
        while (last > first && white(line[last - 1])) --last;
        const std::string header = line.substr(first, last - first);
        if (header.back() != ']') return bad();
        const std::string title = header.substr(1, header.size() - 2);
        section = title == "labels" ? labels : title == "definitions" ? definitions : other;
        continue;
      }
      if (section == other) continue;
      if (section == labels) {
        if (!bank_line()) return bad();
      } else if (section == definitions) {
        if (words.size() != 2 || !all_hex(words[0])) return bad();
        value = words[0];
        name = words[1];
      } else {
        return bad();
      }
    } else {
      if (words[0] != "DEF") {
        if (std::find(noice.begin(), noice.end(), words[0]) == noice.end()) return bad();
        continue;
      }
      if (words.size() != 3 || words[2].size() < 3 || words[2][0] != '0' || (words[2][1] != 'x' && words[2][1] != 'X') ||
          !all_hex(words[2].substr(2)))
        return bad();
      name = words[1];
      value = words[2].substr(2);
    }
    if (!name_ok(options.syntax, name)) {
      ++result.left_out;
      continue;
    }
    lines += line_of(options.syntax, name, value);
    if (options.banks && !bank.empty()) lines += line_of(options.syntax, name + "_BANK", bank);
  }
  return result;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  OrvaqOptions options;
  options.syntax = Syntax(data[0] % 8 % 5);
  options.symbol_file = (data[0] & 8) != 0;
  options.banks = options.symbol_file && (data[0] & 16) != 0;
  std::string input;
  if ((data[0] & 0xE0) == 0xE0 && size > 1) {
    input.assign(65536 - (data[1] & 127), '\n');
    ++data;
    --size;
  }
  ++data;
  --size;
  input.append(reinterpret_cast<const char*>(data), size);
  data = reinterpret_cast<const uint8_t*>(input.data());
  size = input.size();
  // In memory: an empty list reads as one that a Ctrl-Z ends at once.
  static uint8_t ctrl_z = 0x1A;
  std::FILE* list = size > 0 ? fmemopen(input.data(), size, "rb") : fmemopen(&ctrl_z, 1, "rb");
  char* buffer = nullptr;
  size_t length = 0;
  std::FILE* include = open_memstream(&buffer, &length);
  FUZZ_CHECK(list && include);
  const ConversionResult got = convert_symbols(list, include, options);
  std::fclose(list);
  std::fclose(include);
  const std::string written(buffer, length);
  std::free(buffer);

  std::string lines;
  const ConversionResult want = model(text_of(data, size), options, lines);
  FUZZ_CHECK(got.status == want.status);
  FUZZ_CHECK(got.bad_value == want.bad_value);
  FUZZ_CHECK(got.bad_name == want.bad_name);
  FUZZ_CHECK(got.last_name == want.last_name);
  FUZZ_CHECK(got.bad_line == want.bad_line);
  FUZZ_CHECK(got.left_out == want.left_out);
  if (got.status == ConversionResult::converted) {
    const std::string rule = "; " + std::string(76, '=') + "\r\n";
    FUZZ_CHECK(written == rule + ";  Symbols\r\n" + rule + "\r\n" + lines + "\r\n" + rule);
  }
  return 0;
}
