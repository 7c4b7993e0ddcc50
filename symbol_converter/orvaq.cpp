#include "orvaq.hpp"

#include <array>
#include <string_view>

#include "block_writer.hpp"
#include "command_line.hpp"
#include "dos.hpp"
#include "files.hpp"
#include "nearest_word.hpp"
#include "output_file.hpp"
#include "reserved_words.hpp"
#include "symbol_file.hpp"
#include "symbol_reader.hpp"
#include "syntax.hpp"

namespace {

// The line ends are plain "\n" here and become CR LF in TextWriter::write; write_plain would leave
// them as they are.
constexpr std::string_view banner =
    "; ============================================================================\n"
    ";  Symbols\n"
    "; ============================================================================\n\n";
constexpr std::string_view closing =
    "\n; ============================================================================\n";

// Turns the words of a symbol list, two at a time, into definitions.
template <Syntax syntax>
ConversionResult convert_pairs(dos::TextReader& reader, BlockWriter& writer) {
  ConversionResult result;
  // One definition; false (the result says why) when the name is one that
  // the syntax's assembler reserves, or the value is no hexadecimal number
  // that the syntax needs. With `spare`, the words are ones from
  // `pairs_in_buffer`, followed by bytes that can be read.
  auto define = [&]<bool spare>(std::string_view name, std::string_view value) {
    std::string_view digits = value;
    if constexpr (syntax != Syntax::classic) {
      if (is_reserved(syntax, name)) {
        result.status = ConversionResult::reserved_name;
        result.bad_name = name;
        return false;
      }
      if (!hex_digits(value, digits)) {
        result.status = ConversionResult::value_not_hex;
        result.bad_value = value;
        return false;
      }
    }
    write_line<syntax, spare>(writer, name, digits);
    return true;
  };
  WordReader words(reader);
  std::string_view symbol_name, symbol_value;
  // Words pair up as name and value; a word left over at the end is dropped.
  for (;;) {
    words.pairs_in_buffer([&](std::string_view name, std::string_view value) {
      return define.template operator()<true>(name, value);
    });
    if (result.status != ConversionResult::converted) return result;
    if (!words.next(symbol_name)) break;
    if (!words.next(symbol_value, &symbol_name)) {
      if (!reader.failed() && !words.too_long()) result.last_name = symbol_name;
      break;
    }
    if (!define.template operator()<false>(symbol_name, symbol_value)) return result;
  }
  if (reader.failed() || words.too_long()) result.status = ConversionResult::read_failed;
  return result;
}

ConversionResult convert_pairs(dos::TextReader& reader, BlockWriter& writer, Syntax syntax) {
  switch (syntax) {
    case Syntax::classic: return convert_pairs<Syntax::classic>(reader, writer);
    case Syntax::rgbasm: return convert_pairs<Syntax::rgbasm>(reader, writer);
    case Syntax::wla: return convert_pairs<Syntax::wla>(reader, writer);
    case Syntax::sdas: return convert_pairs<Syntax::sdas>(reader, writer);
    case Syntax::asmotor: return convert_pairs<Syntax::asmotor>(reader, writer);
  }
  return ConversionResult{};
}

// Turns the symbols of a linker's symbol file into definitions, and their
// banks where asked and given; names that the syntax cannot define are left
// out and counted.
ConversionResult convert_symbol_file(dos::TextReader& reader, BlockWriter& writer, Syntax syntax, bool banks) {
  ConversionResult result;
  LineReader lines(reader);
  SymbolFileParser parser;
  std::string bank_name;
  std::string_view line;
  while (lines.next(line)) {
    SymbolLine symbol;
    switch (parser.parse(line, symbol)) {
      case LineKind::blank: break;
      case LineKind::other:
        result.status = ConversionResult::not_a_symbol;
        result.bad_line = lines.number();
        return result;
      case LineKind::symbol:
        if (!defines_name(syntax, symbol.name)) {
          ++result.left_out;
          break;
        }
        write_definition(writer, syntax, symbol.name, symbol.address);
        if (banks && !symbol.bank.empty()) {
          bank_name.assign(symbol.name);
          bank_name += "_BANK";
          write_definition(writer, syntax, bank_name, symbol.bank);
        }
        break;
    }
  }
  if (reader.failed()) result.status = ConversionResult::read_failed;
  if (lines.too_long()) {  // a line too long to hold is no symbol's
    result.status = ConversionResult::not_a_symbol;
    result.bad_line = lines.number() + 1;
  }
  return result;
}

}  // namespace

ConversionResult convert_symbols(std::FILE* list, std::FILE* include, const OrvaqOptions& options,
                                 uint64_t* length) {
  dos::TextReader reader(list);
  BlockWriter writer(include);
  writer.write_text(banner);
  ConversionResult result = options.symbol_file ? convert_symbol_file(reader, writer, options.syntax, options.banks)
                                                : convert_pairs(reader, writer, options.syntax);
  writer.write_text(closing);
  writer.flush();
  if (length) *length = writer.written();
  return result;
}

// True tells only that the text converted; whether the bytes reached the file is left for the
// owner of the stream to check.
bool convert_symbols(std::FILE* list, std::FILE* include) {
  return convert_symbols(list, include, OrvaqOptions{}).status == ConversionResult::converted;
}

namespace {

constexpr const char* usage_line = "ORVAQ <infile> <outfile>\n";
constexpr const char* help =
    "  <infile>       the symbol list: words separated by white space, taken two at\n"
    "                 a time as a name and its value; - reads standard input\n"
    "  <outfile>      the include file to write: a banner and one line a symbol,\n"
    "                 with DOS line ends\n"
    "  --syntax=NAME  the form of each line: classic (NAME EQU 0VALUEh, the\n"
    "                 default), rgbasm, wla, sdas or asmotor (hexadecimal values)\n"
    "  --sym          read <infile> as a linker's symbol file: rgblink's (BB:AAAA\n"
    "                 NAME lines), WLA-DX's ([labels], [definitions]) or sdcc's\n"
    "                 (.noi: DEF name 0xVALUE), told from the content\n"
    "  --banks        with --sym, also each symbol's bank as NAME_BANK, where the\n"
    "                 file gives one\n"
    "  --help         show this text;  --version  show the version\n";

int convert(const OrvaqOptions& options, const std::string& list_name, const std::string& include_name,
            std::FILE* messages) {
  std::FILE* list = files::open_input(list_name);
  if (!list) {
    std::fprintf(messages, "Error reading %s !", list_name.c_str());
    return 1;
  }
  // The include file would replace the list it is made from.
  const bool same = files::is_standard_input(list_name) ? files::names_stream(include_name, list)
                                                         : files::same_file(list_name, include_name);
  if (same) {
    files::close_input(list);
    std::fprintf(messages, "Error opening %s: it is the symbol list !", include_name.c_str());
    return 1;
  }
  // The include file appears whole or not at all: a build never takes part
  // of a list for the whole one, and a failed run leaves the old file.
  files::OutputFile include;
  if (include.open(include_name, messages) != files::OutputStatus::opened) {
    files::close_input(list);
    std::fprintf(messages, "Error opening %s !", include_name.c_str());
    return 1;
  }
  // An include file is about as long as its list, a little more for the
  // fixed parts of its lines.
  const int64_t list_size = files::regular_file_size(list);
  if (list_size > 0) include.reserve(2 * uint64_t(list_size));
  // The writer hands over whole blocks: each goes to the file in one write,
  // not copied through the stream's buffer first.
  std::setvbuf(include.stream(), nullptr, _IONBF, 0);
  const ConversionResult result = convert_symbols(list, include.stream(), options);
  files::close_input(list);
  if (result.status != ConversionResult::converted) {
    include.discard();
    switch (result.status) {
      case ConversionResult::read_failed:
        std::fprintf(messages, "Error reading %s !", list_name.c_str());
        break;
      case ConversionResult::value_not_hex:
        std::fprintf(messages, "Error in %s: value %s is not hexadecimal !\n", list_name.c_str(),
                     result.bad_value.c_str());
        break;
      case ConversionResult::reserved_name:
        std::fprintf(messages, "%s: %s is a word %s reserves !\n", list_name.c_str(), result.bad_name.c_str(),
                     syntax_name(options.syntax));
        break;
      case ConversionResult::not_a_symbol:
        std::fprintf(messages, "Error in %s: line %u is not a symbol !\n", list_name.c_str(), result.bad_line);
        break;
      case ConversionResult::converted: break;
    }
    return 1;
  }
  if (!include.commit()) {
    std::fprintf(messages, "Error writing %s !", include_name.c_str());
    return 1;
  }
  if (result.left_out > 0)
    std::fprintf(messages, "symbols left out (names that %s cannot define): %u\n", syntax_name(options.syntax),
                 result.left_out);
  // The words did not pair up: a value is missing somewhere, and every
  // pair after that place holds a value where its name should be. The
  // include file is there, without the word, but the run fails, so that a
  // build does not go on from it unseen.
  if (options.syntax_given && !result.last_name.empty()) {
    std::fprintf(messages, "%s: the last name ", list_name.c_str());
    std::fwrite(result.last_name.data(), 1, result.last_name.size(), messages);
    std::fputs(" has no value !\n", messages);
    return 1;
  }
  return 0;
}

// The long options by name, for the one nearest to a word that is none.
constexpr std::string_view option_names[] = {"syntax", "sym", "banks", "help", "version"};

// The syntax nearest to a name that is none: empty when none is near.
std::string_view nearest_syntax(std::string_view name) {
  std::array<std::string_view, forms.size()> names;
  for (size_t k = 0; k < forms.size(); ++k) names[k] = forms[k].name;
  return nearest_word(name, names);
}

// The option nearest to `argument` (an unknown one), written as it would
// be typed: --syntax with the value given, or the syntax nearest to it, or
// NAME. Empty when none is near, or the nearest is the argument itself (a
// --help among other arguments).
std::string nearest_option(std::string_view argument) {
  const std::string_view word = argument.substr(2);
  const size_t equals = word.find('=');
  const std::string_view near = nearest_word(word.substr(0, equals), option_names);
  if (near.empty()) return {};
  std::string option = "--";
  option += near;
  if (near == "syntax") {
    const std::string_view value = equals == std::string_view::npos ? "" : word.substr(equals + 1);
    Syntax syntax;
    const std::string_view near_value = find_syntax(value, syntax) ? value : nearest_syntax(value);
    option += '=';
    option += near_value.empty() ? "NAME" : near_value;
  }
  return option == argument ? std::string() : option;
}

// Options come first and begin with "--"; false (reported) for any other.
bool read_options(const std::vector<std::string>& arguments, size_t& first_name, OrvaqOptions& options,
                  std::FILE* messages) {
  constexpr std::string_view syntax_option = "--syntax=";
  for (first_name = 1; first_name < arguments.size(); ++first_name) {
    const std::string_view argument = arguments[first_name];
    if (argument.substr(0, 2) != "--") break;
    if (argument == "--sym") {
      options.symbol_file = true;
    } else if (argument == "--banks") {
      options.banks = true;
    } else if (argument.substr(0, syntax_option.size()) == syntax_option) {
      const std::string_view name = argument.substr(syntax_option.size());
      if (!find_syntax(name, options.syntax)) {
        if (const std::string_view near = nearest_syntax(name); !near.empty())
          std::fprintf(messages, "unknown option %s (did you mean --syntax=%.*s?)\n", arguments[first_name].c_str(),
                       int(near.size()), near.data());
        else
          std::fprintf(messages, "unknown syntax %.*s: classic, rgbasm, wla, sdas or asmotor\n", int(name.size()),
                       name.data());
        return false;
      }
      options.syntax_given = true;
    } else {
      if (const std::string near = nearest_option(argument); !near.empty())
        std::fprintf(messages, "unknown option %s (did you mean %s?)\n", arguments[first_name].c_str(), near.c_str());
      else
        std::fprintf(messages, "unknown option %s\n", arguments[first_name].c_str());
      std::fputs(usage_line, messages);
      return false;
    }
  }
  return true;
}

}  // namespace

int run_orvaq(const std::vector<std::string>& arguments, std::FILE* messages) {
  // Comes first, as read_options would turn --help down as unknown.
  if (command_line::answer_help_or_version({"ORVAQ", usage_line, help}, arguments, messages)) return 0;
  OrvaqOptions options;
  size_t first_name = 1;
  if (!read_options(arguments, first_name, options, messages)) return 1;
  // Tested once all options are read, since --banks may stand before --sym.
  if (options.banks && !options.symbol_file) {
    // A list of pairs has no banks: the option would do nothing, silently.
    std::fprintf(messages, "--banks takes the banks from a symbol file: give --sym too\n");
    return 1;
  }
  // With --sym and two names there are 4 arguments and `first_name` is 2, which leaves the 2 that
  // are needed.
  if (arguments.size() - first_name != 2) {
    std::fputs(usage_line, messages);
    return 1;
  }
  // When memory runs out in convert, unwinding destroys its OutputFile, which removes the
  // temporary file before the message is written.
  return command_line::reporting_memory(messages, [&] {
    return convert(options, arguments[first_name], arguments[first_name + 1], messages);
  });
}
