#include "orvaq.hpp"

#include <string_view>

#include "dos.hpp"
#include "files.hpp"

namespace {

constexpr std::string_view banner =
    "; ============================================================================\n"
    ";  Symbols\n"
    "; ============================================================================\n\n";
constexpr std::string_view closing =
    "\n; ============================================================================\n";
constexpr size_t name_field = 16;

bool is_white(int c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }

// Reads the next word, of any length; false when the text has ended first.
bool read_word(dos::TextReader& reader, std::string& word) {
  word.clear();
  int c = reader.get();
  while (c != dos::end_of_text && is_white(c)) c = reader.get();
  if (c == dos::end_of_text) return false;
  while (c != dos::end_of_text && !is_white(c)) {
    word.push_back(char(c));
    c = reader.get();
  }
  return true;
}

}  // namespace

bool convert_symbols(std::FILE* list, std::FILE* include) {
  dos::TextReader reader(list);
  dos::TextWriter writer(include);
  writer.write(banner);
  std::string symbol_name;
  std::string symbol_value;
  // Words pair up as name and value; a word left over at the end is dropped.
  while (read_word(reader, symbol_name) && read_word(reader, symbol_value)) {
    writer.write(symbol_name);
    for (size_t n = symbol_name.size(); n < name_field; ++n) writer.put(' ');
    writer.write(" EQU 0");
    writer.write(symbol_value);
    writer.write("h\n");
  }
  writer.write(closing);
  writer.flush();
  return !reader.failed();
}

int run_orvaq(const std::vector<std::string>& arguments, std::FILE* messages) {
  if (arguments.size() != 3) {
    std::fprintf(messages, "ORVAQ <infile> <outfile>\n");
    return 1;
  }
  const std::string& list_name = arguments[1];
  const std::string& include_name = arguments[2];
  std::FILE* list = std::fopen(list_name.c_str(), "rb");
  if (!list) {
    std::fprintf(messages, "Error reading %s !", list_name.c_str());
    return 1;
  }
  // Creating the include file over the list itself would empty the list.
  if (files::same_file(list_name, include_name)) {
    std::fclose(list);
    std::fprintf(messages, "Error opening %s !", include_name.c_str());
    return 1;
  }
  std::FILE* include = std::fopen(include_name.c_str(), "wb");
  if (!include) {
    std::fclose(list);
    std::fprintf(messages, "Error opening %s !", include_name.c_str());
    return 1;
  }
  const bool read = convert_symbols(list, include);
  const bool stream_ok = !std::ferror(include);
  const bool written = std::fclose(include) == 0 && stream_ok;
  std::fclose(list);
  if (!read) {
    std::fprintf(messages, "Error reading %s !", list_name.c_str());
    return 1;
  }
  if (!written) {
    std::fprintf(messages, "Error writing %s !", include_name.c_str());
    return 1;
  }
  return 0;
}
