#include "source_output.hpp"

#include <algorithm>

#include "dos.hpp"
#include "files.hpp"

namespace {

constexpr size_t bytes_per_line = 16;
constexpr size_t name_field = 16;  // constants' names are padded to this, as in ORVAQ's files
constexpr char hex_digits[] = "0123456789abcdef";

bool is_letter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool is_digit(char c) { return c >= '0' && c <= '9'; }

// Every byte that no assembler or C takes in a name becomes '_'.
std::string symbol_part(std::string_view text) {
  std::string part(text);
  for (char& c : part)
    if (!is_letter(c) && !is_digit(c) && c != '_') c = '_';
  return part;
}

std::string upper(std::string text) {
  for (char& c : text) c = dos::to_upper(c);
  return text;
}

// At least four lower-case digits, as many more as the value needs.
std::string hex_value(uint32_t value) {
  std::string digits;
  for (int shift = 28; shift >= 0; shift -= 4)
    if (shift < 16 || (value >> shift) != 0 || !digits.empty()) digits += hex_digits[(value >> shift) & 0xF];
  return digits;
}

std::string padded(const std::string& name) {
  return name.size() < name_field ? name + std::string(name_field - name.size(), ' ') : name;
}

// The first line: what made the file, from which output (its file name
// alone, a control byte shown as '?' so that the comment stays one line).
std::string first_line(std::string_view open, std::string_view close, const std::string& output_name,
                       size_t size) {
  std::string name = output_name.substr(files::file_name_start(output_name));
  for (char& c : name)
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) c = '?';
  std::string line(open);
  line += "PELTRA: " + name + ", " + std::to_string(size) + (size == 1 ? " byte" : " bytes");
  line += close;
  line += '\n';
  return line;
}

struct DataForm {
  std::string_view line_start;  // the directive and its indent
  std::string_view byte_prefix;
  bool comma_after_last;  // C's initialiser lines each end with one
};

// The bytes, 16 a line; none gives no line at all.
void append_data(std::string& text, std::span<const uint8_t> bytes, const DataForm& form) {
  for (size_t start = 0; start < bytes.size(); start += bytes_per_line) {
    const size_t end = std::min(bytes.size(), start + bytes_per_line);
    text += form.line_start;
    for (size_t k = start; k < end; ++k) {
      if (k > start) text += ',';
      text += form.byte_prefix;
      text += hex_digits[bytes[k] >> 4];
      text += hex_digits[bytes[k] & 0xF];
    }
    if (form.comma_after_last) text += ',';
    text += '\n';
  }
}

struct Names {
  std::string label;  // <stem>_<kind>
  std::vector<SourceConstant> constants;  // full names: the size first
};

Names names_of(const std::string& output_name, const std::string& kind, size_t size,
               const std::vector<SourceConstant>& constants) {
  const std::string stem = source_stem(output_name);
  Names names;
  names.label = stem + "_" + symbol_part(kind);
  const std::string prefix = upper(stem) + "_";
  // No output comes near 2^32 bytes (a map of 65,528 x 65,528 pixels holds 2^26).
  names.constants.push_back({upper(names.label) + "_SIZE", uint32_t(size)});
  for (const SourceConstant& constant : constants)
    names.constants.push_back({prefix + upper(symbol_part(constant.name)), constant.value});
  return names;
}

// Room for the whole text at once: about five characters a byte.
std::string text_for(size_t size, size_t constants) {
  std::string text;
  text.reserve(5 * size + 16 * (size / bytes_per_line + 1) + 96 * (constants + 1) + 256);
  return text;
}

std::string rgbasm_text(const std::string& output_name, const Names& names, std::span<const uint8_t> bytes) {
  std::string text = text_for(bytes.size(), names.constants.size());
  text += first_line("; ", "", output_name, bytes.size());
  for (const SourceConstant& constant : names.constants) {
    text += "IF !DEF(" + constant.name + ")\n";
    text += "DEF " + padded(constant.name) + " EQU $" + hex_value(constant.value) + "\n";
    text += "ENDC\n";
  }
  // Exported, so that code in other files reaches the bytes.
  text += names.label + "::\n";
  append_data(text, bytes, {"\tDB ", "$", false});
  return text;
}

std::string wla_text(const std::string& output_name, const Names& names, std::span<const uint8_t> bytes) {
  std::string text = text_for(bytes.size(), names.constants.size());
  text += first_line("; ", "", output_name, bytes.size());
  for (const SourceConstant& constant : names.constants) {
    text += ".IFNDEF " + constant.name + "\n";
    text += ".DEFINE " + padded(constant.name) + " $" + hex_value(constant.value) + "\n";
    text += ".ENDIF\n";
  }
  text += names.label + ":\n";
  append_data(text, bytes, {"\t.db ", "$", false});
  return text;
}

// A module of its own. sdas has no test for a defined symbol; its global
// constants may be defined again with the same value, in one file and
// across the modules that the linker joins (a different value is refused
// there), which is what the other syntaxes' guards give.
std::string sdas_text(const std::string& output_name, const Names& names, std::span<const uint8_t> bytes) {
  std::string text = text_for(bytes.size(), names.constants.size());
  text += first_line("; ", "", output_name, bytes.size());
  text += "\t.module " + names.label + "\n";
  for (const SourceConstant& constant : names.constants)
    text += padded(constant.name) + " == 0x" + hex_value(constant.value) + "\n";
  text += "\t.area _CODE\n";
  text += "_" + names.label + "::\n";
  append_data(text, bytes, {"\t.db ", "0x", false});
  return text;
}

// A C array cannot be empty: an empty output gives one zero byte, and its
// size constant says 0.
std::string c_array_size(const Names& names, size_t size, bool in_header) {
  if (size == 0) return "1";
  return in_header ? names.constants.front().name : "0x" + hex_value(uint32_t(size));
}

std::string c_text(const std::string& output_name, const Names& names, std::span<const uint8_t> bytes) {
  std::string text = text_for(bytes.size(), 0);
  text += first_line("/* ", " */", output_name, bytes.size());
  text += "const unsigned char " + names.label + "[" + c_array_size(names, bytes.size(), false) + "] = {";
  if (bytes.empty()) {
    text += "0x00};  /* the output is empty; an array holds at least one byte */\n";
    return text;
  }
  text += "\n";
  append_data(text, bytes, {"    ", "0x", true});
  text += "};\n";
  return text;
}

std::string c_header_text(const std::string& output_name, const Names& names, size_t size) {
  const std::string guard = upper(names.label) + "_H";
  std::string text = first_line("/* ", " */", output_name, size);
  text += "#ifndef " + guard + "\n#define " + guard + "\n\n";
  for (const SourceConstant& constant : names.constants) {
    text += "#ifndef " + constant.name + "\n";
    text += "#define " + padded(constant.name) + " 0x" + hex_value(constant.value) + "\n";
    text += "#endif\n";
  }
  text += "\nextern const unsigned char " + names.label + "[" + c_array_size(names, size, true) + "];\n";
  text += "\n#endif\n";
  return text;
}

}  // namespace

namespace {
// The syntaxes by name, in the order of SourceSyntax.
constexpr std::string_view syntax_names[] = {"rgbasm", "wla", "sdas", "c"};
}  // namespace

std::span<const std::string_view> source_syntax_names() { return syntax_names; }

bool parse_source_syntax(std::string_view name, SourceSyntax& syntax) {
  for (size_t k = 0; k < std::size(syntax_names); ++k)
    if (dos::equal_ignoring_case(name, syntax_names[k])) {
      syntax = SourceSyntax(k);
      return true;
    }
  return false;
}

std::string source_stem(const std::string& output_name) {
  std::string_view name = output_name;
  name.remove_prefix(files::file_name_start(name));
  const size_t dot = name.rfind('.');
  if (dot != std::string_view::npos) name = name.substr(0, dot);
  std::string stem = symbol_part(name);
  if (stem.empty() || is_digit(stem[0])) stem.insert(stem.begin(), '_');
  return stem;
}

std::vector<SourceTwin> make_source_twins(SourceSyntax syntax, const std::string& output_name,
                                          const std::string& kind, std::span<const uint8_t> bytes,
                                          const std::vector<SourceConstant>& constants) {
  const Names names = names_of(output_name, kind, bytes.size(), constants);
  std::vector<SourceTwin> twins;
  switch (syntax) {
    case SourceSyntax::rgbasm: twins.push_back({output_name + ".asm", rgbasm_text(output_name, names, bytes)}); break;
    case SourceSyntax::wla: twins.push_back({output_name + ".s", wla_text(output_name, names, bytes)}); break;
    // sdasgb looks for <name>.asm when it is given a name without one.
    case SourceSyntax::sdas: twins.push_back({output_name + ".asm", sdas_text(output_name, names, bytes)}); break;
    case SourceSyntax::c:
      twins.push_back({output_name + ".c", c_text(output_name, names, bytes)});
      twins.push_back({output_name + ".h", c_header_text(output_name, names, bytes.size())});
      break;
  }
  return twins;
}
