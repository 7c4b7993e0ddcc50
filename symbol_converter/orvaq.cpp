#include "orvaq.hpp"

#include <array>
#include <cstdint>
#include <string_view>

#include "command_line.hpp"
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

// The six white-space bytes of C; every other byte, 0x00 and 0x80 to 0xFF
// included, belongs to a word.
constexpr std::array<bool, 256> white_bytes = [] {
  std::array<bool, 256> table{};
  for (char c : {' ', '\t', '\n', '\v', '\f', '\r'}) table[static_cast<unsigned char>(c)] = true;
  return table;
}();
constexpr bool is_white(unsigned char c) { return white_bytes[c]; }

// Splits the text into words of up to `longest_word` bytes, across the
// reader's buffers.
class WordReader {
 public:
  explicit WordReader(dos::TextReader& reader) : reader_(reader) {}

  /// The next word; false when the text has ended or a word is too long.
  /// The word stays valid until the call after next: `keep`, a word
  /// returned before, is held apart when the buffer it lies in must be
  /// refilled.
  bool next(std::string_view& word, std::string_view* keep = nullptr) {
    if (too_long_) return false;
    keep_ = keep;
    // Passing over white space.
    for (;;) {
      pos_ = skip(pos_, true);
      if (pos_ < text_.size()) break;
      if (!fill()) return false;
    }
    const size_t start = pos_;
    pos_ = skip(pos_, false);
    if (pos_ < text_.size()) {  // the whole word lies in this buffer
      word = text_.substr(start, pos_ - start);
      return !is_too_long(word.size());
    }
    // The word goes on in the next buffer: gather it, up to the limit, so
    // that an endless word ends the reading promptly.
    std::string& gathered = gathered_[which_ ^= 1];
    gathered.assign(text_.substr(start));
    while (!is_too_long(gathered.size()) && fill()) {
      pos_ = skip(pos_, false);
      gathered.append(text_.substr(0, pos_));
      if (pos_ < text_.size()) break;
    }
    word = gathered;
    return !is_too_long(gathered.size());
  }

  /// True when reading stopped at a word longer than `longest_word`.
  bool too_long() const { return too_long_; }

 private:
  bool is_too_long(size_t size) {
    if (size > longest_word) too_long_ = true;
    return too_long_;
  }

  // The first position from `from` on whose byte is not (white) white space.
  size_t skip(size_t from, bool white) const {
    const unsigned char* const begin = reinterpret_cast<const unsigned char*>(text_.data());
    const unsigned char* p = begin + from;
    const unsigned char* const end = begin + text_.size();
    if (white)
      while (p < end && is_white(*p)) ++p;
    else
      while (p < end && !is_white(*p)) ++p;
    return size_t(p - begin);
  }

  bool fill() {
    if (keep_ && keep_->data() >= text_.data() && keep_->data() < text_.data() + text_.size()) {
      std::string& held = gathered_[which_ ^= 1];
      held.assign(*keep_);
      *keep_ = held;
    }
    keep_ = nullptr;
    text_ = reader_.take();
    pos_ = 0;
    return !text_.empty();
  }

  dos::TextReader& reader_;
  std::string_view text_;
  size_t pos_ = 0;
  std::string_view* keep_ = nullptr;
  std::string gathered_[2];  // words that are not whole in one buffer
  int which_ = 0;
  bool too_long_ = false;
};

}  // namespace

bool convert_symbols(std::FILE* list, std::FILE* include) {
  dos::TextReader reader(list);
  dos::TextWriter writer(include);
  WordReader words(reader);
  writer.write(banner);
  std::string_view symbol_name, symbol_value;
  // Words pair up as name and value; a word left over at the end is dropped.
  while (words.next(symbol_name) && words.next(symbol_value, &symbol_name)) {
    constexpr std::string_view spaces = "                ";
    writer.write_plain(symbol_name);
    if (symbol_name.size() < name_field) writer.write_plain(spaces.substr(0, name_field - symbol_name.size()));
    writer.write_plain(" EQU 0");
    writer.write_plain(symbol_value);
    writer.write_plain("h");
    writer.end_line();
  }
  writer.write(closing);
  writer.flush();
  return !reader.failed() && !words.too_long();
}

namespace {

constexpr const char* usage_line = "ORVAQ <infile> <outfile>\n";
constexpr const char* help =
    "  <infile>   the symbol list: words separated by white space, taken two at a\n"
    "             time as a name and its value\n"
    "  <outfile>  the include file to write: a banner and one EQU line a symbol,\n"
    "             with DOS line ends\n"
    "  --help     show this text;  --version  show the version\n";

int convert(const std::string& list_name, const std::string& include_name, std::FILE* messages) {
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
  const bool regular = files::regular_file_size(include) >= 0;
  const bool written = std::fclose(include) == 0 && stream_ok;
  std::fclose(list);
  if (!read) {
    // An include file of part of the list must not pass for the whole one
    // in a build; a device named as the include file stays.
    if (regular) std::remove(include_name.c_str());
    std::fprintf(messages, "Error reading %s !", list_name.c_str());
    return 1;
  }
  if (!written) {
    std::fprintf(messages, "Error writing %s !", include_name.c_str());
    return 1;
  }
  return 0;
}

}  // namespace

int run_orvaq(const std::vector<std::string>& arguments, std::FILE* messages) {
  if (command_line::answer_help_or_version({"ORVAQ", usage_line, help}, arguments, messages)) return 0;
  if (arguments.size() != 3) {
    std::fputs(usage_line, messages);
    return 1;
  }
  return command_line::reporting_memory(messages, [&] { return convert(arguments[1], arguments[2], messages); });
}
