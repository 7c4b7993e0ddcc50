#include "source_output.hpp"

#include <algorithm>

#include "dos.hpp"
#include "files.hpp"
#include "options.hpp"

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

// A file's name alone as a comment shows it: each control byte '?', so
// that the comment stays one line.
std::string shown_name(const std::string& path) {
  std::string name = path.substr(files::file_name_start(path));
  for (char& c : name)
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) c = '?';
  return name;
}

// The first line: what made the file, from which output.
std::string first_line(std::string_view open, std::string_view close, const std::string& output_name,
                       size_t size) {
  std::string line(open);
  line += "PELTRA: " + shown_name(output_name) + ", " + std::to_string(size) + (size == 1 ? " byte" : " bytes");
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

// Where each frame of a metasprites output starts: its count byte, then 4
// bytes an object. A count that runs past the end ends the walk.
std::vector<uint32_t> frame_offsets(std::span<const uint8_t> bytes) {
  std::vector<uint32_t> offsets;
  for (size_t at = 0; at < bytes.size(); at += 1 + 4 * size_t(bytes[at])) offsets.push_back(uint32_t(at));
  return offsets;
}

struct Names {
  std::string label;         // <stem>_<kind>
  std::string size;          // <STEM>_<KIND>_SIZE
  std::string include;       // the constants file's name alone
  std::string frames;        // <stem>_frames, for the metasprites
  std::string frame_count;   // <STEM>_FRAMES
  std::vector<uint32_t> frame_offsets;
  bool indexed = false;      // the metasprites: <stem>_frames follows the data
};

Names names_of(SourceSyntax syntax, const std::string& output_name, const std::string& kind,
               std::span<const uint8_t> bytes) {
  const std::string stem = source_stem(output_name);
  Names names;
  names.label = stem + "_" + symbol_part(kind);
  names.size = upper(names.label) + "_SIZE";
  const std::string constants = source_constants_name(syntax, output_name);
  names.include = constants.substr(files::file_name_start(constants));
  if (kind == "metasprites") {
    names.indexed = true;
    names.frames = stem + "_frames";
    names.frame_count = upper(stem) + "_FRAMES";
    names.frame_offsets = frame_offsets(bytes);
  }
  return names;
}

// Room for the whole text at once: about five characters a byte, a line a
// frame.
std::string text_for(size_t size, size_t lines) {
  std::string text;
  text.reserve(5 * size + 16 * (size / bytes_per_line + 1) + 48 * lines + 512);
  return text;
}

// The index of the frames in an assembler: a word a frame, the address of
// its count byte.
void append_frames(std::string& text, const Names& names, std::string_view label, std::string_view data,
                   std::string_view directive, std::string_view hex) {
  text += label;
  for (uint32_t offset : names.frame_offsets)
    text += std::string(directive) + std::string(data) + " + " + std::string(hex) + hex_value(offset) + "\n";
}

std::string rgbasm_text(const std::string& output_name, const Names& names, std::span<const uint8_t> bytes) {
  std::string text = text_for(bytes.size(), names.frame_offsets.size());
  text += first_line("; ", "", output_name, bytes.size());
  text += "; INCLUDE \"" + shown_name(output_name) + ".asm\" inside a SECTION. It INCLUDEs \"" + names.include +
          "\",\n; the constants: run rgbasm in this folder, or give it -I and this folder.\n";
  text += "INCLUDE \"" + names.include + "\"\n";
  // Exported, so that code in other files reaches the bytes.
  text += names.label + "::\n";
  append_data(text, bytes, {"\tDB ", "$", false});
  if (names.indexed) append_frames(text, names, names.frames + "::\n", names.label, "\tDW ", "$");
  return text;
}

std::string wla_text(const std::string& output_name, const Names& names, std::span<const uint8_t> bytes) {
  std::string text = text_for(bytes.size(), names.frame_offsets.size());
  text += first_line("; ", "", output_name, bytes.size());
  text += "; .INCLUDE \"" + shown_name(output_name) + ".s\" inside a .SECTION. It .INCLUDEs \"" + names.include +
          "\",\n; the constants: run wla-gb in this folder, or give it -I and this folder.\n";
  text += ".INCLUDE \"" + names.include + "\"\n";
  text += names.label + ":\n";
  append_data(text, bytes, {"\t.db ", "$", false});
  if (names.indexed) append_frames(text, names, names.frames + ":\n", names.label, "\t.dw ", "$");
  return text;
}

// A module of its own, which sdas assembles alone or .include-d into
// another file. Given the twin, sdas finds the constants file beside it;
// included, in the folder it runs in or its -I folders.
std::string sdas_text(const std::string& output_name, const Names& names, std::span<const uint8_t> bytes) {
  std::string text = text_for(bytes.size(), names.frame_offsets.size());
  text += first_line("; ", "", output_name, bytes.size());
  text += "; A module: assemble it alone, or .include it. It .includes \"" + names.include +
          "\",\n; the constants, which sdasgb finds beside it; included into another file,\n"
          "; run sdasgb in this folder, or give it -I and this folder.\n";
  text += "\t.module " + names.label + "\n";
  text += "\t.include \"" + names.include + "\"\n";
  text += "\t.area _CODE\n";
  text += "_" + names.label + "::\n";
  append_data(text, bytes, {"\t.db ", "0x", false});
  if (names.indexed) append_frames(text, names, "_" + names.frames + "::\n", "_" + names.label, "\t.dw ", "0x");
  return text;
}

// A C array cannot be empty: an empty output gives one zero byte (and no
// frames one null pointer), and its constant says 0.
std::string c_array_size(size_t count, const std::string& constant, bool in_header) {
  if (count == 0) return "1";
  return in_header ? constant : "0x" + hex_value(uint32_t(count));
}

std::string c_text(const std::string& output_name, const Names& names, std::span<const uint8_t> bytes) {
  std::string text = text_for(bytes.size(), names.frame_offsets.size());
  text += first_line("/* ", " */", output_name, bytes.size());
  text += "#include \"" + shown_name(output_name) + ".h\"\n\n";
  text += "const unsigned char " + names.label + "[" + c_array_size(bytes.size(), names.size, false) + "] = {";
  if (bytes.empty()) {
    text += "0x00};  /* the output is empty; an array holds at least one byte */\n";
  } else {
    text += "\n";
    append_data(text, bytes, {"    ", "0x", true});
    text += "};\n";
  }
  if (!names.indexed) return text;
  const size_t frames = names.frame_offsets.size();
  text += "\nconst unsigned char* const " + names.frames + "[" + c_array_size(frames, names.frame_count, false) +
          "] = {";
  if (frames == 0) {
    text += "0};  /* no frames; an array holds at least one pointer */\n";
    return text;
  }
  text += "\n";
  for (uint32_t offset : names.frame_offsets) text += "    " + names.label + " + 0x" + hex_value(offset) + ",\n";
  text += "};\n";
  return text;
}

std::string c_header_text(const std::string& output_name, const Names& names, size_t size) {
  const std::string guard = upper(names.label) + "_H";
  std::string text = first_line("/* ", " */", output_name, size);
  text += "/* #include \"" + shown_name(output_name) + ".h\" for " + names.label +
          (names.indexed ? " and " + names.frames : "") + "; it includes \"" + names.include +
          "\",\n   the constants, from beside it. */\n";
  text += "#ifndef " + guard + "\n#define " + guard + "\n\n";
  text += "#include \"" + names.include + "\"\n\n";
  text += "extern const unsigned char " + names.label + "[" + c_array_size(size, names.size, true) + "];\n";
  if (names.indexed)
    text += "extern const unsigned char* const " + names.frames + "[" +
            c_array_size(names.frame_offsets.size(), names.frame_count, true) + "];\n";
  text += "\n#endif\n";
  return text;
}

// ---- the constants file ----

std::string constants_text(SourceSyntax syntax, const SourceConstantsFile& file) {
  std::string outputs;
  for (const std::string& output : file.outputs) outputs += (outputs.empty() ? "" : ", ") + shown_name(output);
  const std::string name = file.name.substr(files::file_name_start(file.name));
  std::string text;
  text.reserve(64 * (file.constants.size() + 4));
  switch (syntax) {
    case SourceSyntax::rgbasm:
      text += "; PELTRA: the constants of " + outputs + "\n";
      text += "; INCLUDE \"" + name + "\" to test them before the data; its twins INCLUDE\n"
              "; it too, and each constant is defined once.\n";
      for (const SourceConstant& constant : file.constants) {
        text += "IF !DEF(" + constant.name + ")\n";
        text += "DEF " + padded(constant.name) + " EQU $" + hex_value(constant.value) + "\n";
        text += "ENDC\n";
      }
      break;
    case SourceSyntax::wla:
      text += "; PELTRA: the constants of " + outputs + "\n";
      text += "; .INCLUDE \"" + name + "\" to test them before the data; its twins\n"
              "; .INCLUDE it too, and each constant is defined once.\n";
      for (const SourceConstant& constant : file.constants) {
        text += ".IFNDEF " + constant.name + "\n";
        text += ".DEFINE " + padded(constant.name) + " $" + hex_value(constant.value) + "\n";
        text += ".ENDIF\n";
      }
      break;
    // sdas has no test for a defined symbol; its global constants may be
    // defined again with the same value, in one file and across the
    // modules that the linker joins (a different value is refused there),
    // which is what the other syntaxes' guards give.
    case SourceSyntax::sdas:
      text += "; PELTRA: the constants of " + outputs + "\n";
      text += "; .include \"" + name + "\" to use them before the data; its twins\n"
              "; .include it too, and a global may be defined again with its value.\n";
      for (const SourceConstant& constant : file.constants)
        text += padded(constant.name) + " == 0x" + hex_value(constant.value) + "\n";
      break;
    case SourceSyntax::c:
      text += "/* PELTRA: the constants of " + outputs + " */\n";
      text += "/* #include \"" + name + "\" to test them before the data; its twins' headers\n"
              "   include it too, and each constant is defined once. */\n";
      for (const SourceConstant& constant : file.constants) {
        text += "#ifndef " + constant.name + "\n";
        text += "#define " + padded(constant.name) + " 0x" + hex_value(constant.value) + "\n";
        text += "#endif\n";
      }
      break;
  }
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

std::string source_constants_name(SourceSyntax syntax, const std::string& output_name) {
  return default_name(output_name, syntax == SourceSyntax::c ? ".h" : ".inc");
}

bool source_can_include(const std::string& output_name) {
  for (size_t k = files::file_name_start(output_name); k < output_name.size(); ++k) {
    const unsigned char c = static_cast<unsigned char>(output_name[k]);
    if (c == '"' || c == '\\' || c < 0x20 || c == 0x7F) return false;
  }
  return true;
}

SourceConstantsFile& add_source_constants(std::vector<SourceConstantsFile>& files, SourceSyntax syntax,
                                          const std::string& output_name, const std::string& kind, size_t size,
                                          const std::vector<SourceConstant>& constants) {
  const std::string name = source_constants_name(syntax, output_name);
  auto file = std::find_if(files.begin(), files.end(), [&](const SourceConstantsFile& f) { return f.name == name; });
  if (file == files.end()) file = files.insert(files.end(), SourceConstantsFile{name, {}, {}});
  file->outputs.push_back(output_name);
  const auto add = [&](std::string full_name, uint32_t value) {
    for (const SourceConstant& there : file->constants)
      if (there.name == full_name) return;
    file->constants.push_back({std::move(full_name), value});
  };
  const std::string stem = source_stem(output_name);
  // No output comes near 2^32 bytes (a map of 65,528 x 65,528 pixels holds 2^26).
  add(upper(stem + "_" + symbol_part(kind)) + "_SIZE", uint32_t(size));
  for (const SourceConstant& constant : constants)
    add(upper(stem) + "_" + upper(symbol_part(constant.name)), constant.value);
  return *file;
}

SourceTwin make_source_constants(SourceSyntax syntax, const SourceConstantsFile& file) {
  return {file.name, constants_text(syntax, file)};
}

bool is_source_text(SourceSyntax syntax, std::string_view start) {
  return start.starts_with(syntax == SourceSyntax::c ? "/* PELTRA: " : "; PELTRA: ");
}

std::vector<SourceTwin> make_source_twins(SourceSyntax syntax, const std::string& output_name,
                                          const std::string& kind, std::span<const uint8_t> bytes) {
  const Names names = names_of(syntax, output_name, kind, bytes);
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
