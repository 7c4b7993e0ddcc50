// The symbol converter from the bytes of a symbol list to the bytes of the
// include file, checked against a plain model of the format: CR dropped,
// Ctrl-Z ends the list, words split at the six white-space bytes, one EQU
// line for each complete pair between the banner and the closing lines.
#include <cstdlib>
#include <string>
#include <vector>

#include "fuzz_check.hpp"
#include "orvaq.hpp"

namespace {

// The include file, or nothing when a word is longer than the longest that
// is held (a read error).
std::string expected_include(const uint8_t* data, size_t size, bool& too_long) {
  const std::string rule = "; " + std::string(76, '=') + "\r\n";
  std::string out = rule + ";  Symbols\r\n" + rule + "\r\n";
  std::vector<std::string> words(1);
  for (size_t k = 0; k < size && data[k] != 0x1A; ++k) {
    const char c = char(data[k]);
    if (c == '\r') continue;
    if (c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f') {
      if (!words.back().empty()) words.emplace_back();
    } else {
      words.back().push_back(c);
    }
  }
  if (words.back().empty()) words.pop_back();
  too_long = false;
  for (const std::string& word : words) too_long |= word.size() > longest_word;
  for (size_t k = 0; k + 1 < words.size(); k += 2) {
    std::string name = words[k];
    if (name.size() < 16) name.resize(16, ' ');
    out += name + " EQU 0" + words[k + 1] + "h\r\n";
  }
  return out + "\r\n" + rule;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // In memory: an empty list reads as one that a Ctrl-Z ends at once.
  static uint8_t ctrl_z = 0x1A;
  std::FILE* list = size > 0 ? fmemopen(const_cast<uint8_t*>(data), size, "rb") : fmemopen(&ctrl_z, 1, "rb");
  char* buffer = nullptr;
  size_t length = 0;
  std::FILE* include = open_memstream(&buffer, &length);
  FUZZ_CHECK(list && include);
  const bool converted = convert_symbols(list, include);
  std::fclose(list);
  std::fclose(include);
  const std::string written(buffer, length);
  std::free(buffer);
  bool too_long = false;
  const std::string expected = expected_include(data, size, too_long);
  FUZZ_CHECK(converted == !too_long);
  if (converted) FUZZ_CHECK(written == expected);
  return 0;
}
