#include "options.hpp"

#include <string_view>

#include "dos.hpp"
#include "files.hpp"
#include "given_colours.hpp"
#include "nearest_word.hpp"
#include "output_file.hpp"
#include "outputs.hpp"

namespace {

bool is_c_space(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

// Reads an unsigned decimal number: white space first, an optional '+',
// then digits. A minus sign or a number above `most` is refused, not
// wrapped; nothing is stored then.
bool scan_up_to(const char*& p, uint32_t most, uint32_t& value) {
  const char* s = p;
  while (is_c_space(*s)) ++s;
  if (*s == '+') ++s;
  if (*s < '0' || *s > '9') return false;
  uint32_t v = 0;
  while (*s >= '0' && *s <= '9') {
    v = v * 10 + uint32_t(*s++ - '0');
    if (v > most) return false;
  }
  value = v;
  p = s;
  return true;
}

// The same up to 65,535.
bool scan_u16(const char*& p, uint16_t& value) {
  uint32_t v = 0;
  if (!scan_up_to(p, UINT16_MAX, v)) return false;
  value = uint16_t(v);
  return true;
}

// The text after -s must read "=w,h"; each number is kept once read.
bool parse_size(PeltraOptions& options, const char* p) {
  if (*p++ != '=') return false;
  if (!scan_u16(p, options.picture_width)) return false;
  if (*p++ != ',') return false;
  return scan_u16(p, options.picture_height);
}

// Sets the request from "=<name>" at `rest`, or to the default for the
// input; with standard input a default stays empty and the output is
// marked unnamed.
void request_output(OutputRequest& request, const std::string& input_name, const char* rest, const char* extension) {
  request.unnamed = false;
  if (*rest == '=') {
    request.name = rest + 1;
  } else if (files::is_standard_input(input_name)) {
    request.name.clear();
    request.unnamed = true;
  } else {
    request.name = default_name(input_name, extension);
  }
}

// ---- the long options ----

enum class Argument : uint8_t {
  none,    // nothing after the name
  number,  // =N from `low` to `high`
  block,   // =WxH (either case of x), each a multiple of 8 from 8 to 256
  pair,    // =x,y, each 0 to 65,535
  name,    // =<name>, not empty
  output,  // [=<name>]: an output's name, or its default
  syntax,  // =rgbasm|wla|sdas|c
  colours,  // =COLOURS, not empty: read once the mode is known
  choice,  // =one of `words`, stored as its place among them
  count,   // =N from `low` to `high`, up to 65,536
  dither,  // =one of `words`, as a FitDither in their order
  colour,  // =#RRGGBB
};

struct LongOption {
  const char* name;  // after "--", in either case
  Argument argument;
  Requirement needs = Requirement::none;
  uint32_t low = 0, high = 0;
  bool PeltraOptions::*flag = nullptr;      // none: set, whatever follows
  uint16_t PeltraOptions::*first = nullptr;  // number, block, pair
  uint16_t PeltraOptions::*second = nullptr;
  std::string PeltraOptions::*text = nullptr;  // name
  uint32_t PeltraOptions::*colour = nullptr;   // colour, as 0xRRGGBB
  Output output = Output::screen;              // output
  const char* help = nullptr;      // its lines of --help; an output's come from its row
  uint8_t cannot_go_with = 0;      // ModeWord bits of the modes that refuse it
  const char* meaning = nullptr;   // what it is, for a single dash's "-cgb is read as -c; --cgb is ..."
  const char* const* words = nullptr;        // choice: the words it takes, null-ended
  uint32_t PeltraOptions::*wide = nullptr;    // count
  std::vector<std::string> PeltraOptions::*list = nullptr;  // a name that may be given several times
};

constexpr const char* order_words[] = {"columns", "rows", nullptr};
// In the order of FitDither.
constexpr const char* dither_words[] = {"none", "ordered", "diffusion", nullptr};

// In the order of --help.
constexpr LongOption long_options[] = {
    {.name = "cgb", .argument = Argument::none, .flag = &PeltraOptions::colour,
     .help = "  --cgb        Game Boy Color: each pixel's own colour, the fewest palettes\n"
             "               of 4 colours, up to 512 characters in two VRAM banks; -c is\n"
             "               implied and -p cannot go with it; with --cgb only:\n",
     .meaning = "the colour mode"},
    {.name = "max-palettes", .argument = Argument::number, .needs = Requirement::cgb, .low = 1, .high = 8,
     .first = &PeltraOptions::max_palettes, .help = "  --max-palettes=N  at most N palettes, 1 to 8 (default 8)\n",
     .meaning = "the most palettes"},
    {.name = "flip", .argument = Argument::none, .needs = Requirement::cgb_or_sprites, .flag = &PeltraOptions::flip,
     .help = "  --flip       a cell that mirrors a character uses it, with mirror bits\n",
     .meaning = "mirrored characters"},
    {.name = "base", .argument = Argument::number, .low = 0, .high = 255,
     .first = &PeltraOptions::base,
     .help = "  --base=N     number the first character N, 0 to 255 (default 0), grey too\n",
     .meaning = "the first character's number"},
    {.name = "attributes", .argument = Argument::output, .needs = Requirement::cgb, .output = Output::attributes,
     .meaning = "the attribute map"},
    {.name = "palettes", .argument = Argument::output, .output = Output::palettes,
     .meaning = "the palettes file"},
    {.name = "sprites", .argument = Argument::block, .low = 8, .high = 256, .first = &PeltraOptions::frame_width,
     .second = &PeltraOptions::frame_height,
     .help = "  --sprites=WxH  a sheet of frames of W x H pixels, each cut into objects\n"
             "               (8 x 8; --obj16: 8 x 16) placed from its --pivot=x,y\n"
             "               (default 0,0); --flip mirrors objects here too\n",
     .meaning = "the sprite mode"},
    {.name = "obj16", .argument = Argument::none, .needs = Requirement::sprites, .flag = &PeltraOptions::tall_objects,
     .meaning = "8 x 16 objects"},
    {.name = "pivot", .argument = Argument::pair, .needs = Requirement::sprites, .low = 0, .high = UINT16_MAX,
     .first = &PeltraOptions::pivot_x, .second = &PeltraOptions::pivot_y, .meaning = "the frames' pivot"},
    {.name = "metasprites", .argument = Argument::output, .needs = Requirement::sprites, .output = Output::metasprites,
     .meaning = "the metasprites file"},
    {.name = "metatiles", .argument = Argument::block, .low = 8, .high = 256, .first = &PeltraOptions::metatile_width,
     .second = &PeltraOptions::metatile_height,
     .help = "  --metatiles=WxH  blocks of characters: -m writes the block map\n",
     .cannot_go_with = uint8_t(ModeWord::sprites), .meaning = "the metatile mode"},
    {.name = "metatile-defs", .argument = Argument::output, .needs = Requirement::metatiles,
     .output = Output::metatile_defs, .meaning = "the metatile definitions"},
    {.name = "tileset", .argument = Argument::name,
     .help = "  --tileset=<font>  the characters of a font come first, with their numbers;\n"
             "               given again, the next font's follow them\n",
     .meaning = "a font whose characters come first", .list = &PeltraOptions::tilesets},
    {.name = "source", .argument = Argument::syntax, .flag = &PeltraOptions::source,
     .help = "  --source=rgbasm|wla|sdas|c  beside each binary output its source, with\n"
             "               the picture's size constants\n",
     .meaning = "the source twins"},
    // Colours and palettes given in index order, shared across pictures.
    {.name = "colours", .argument = Argument::colours, .text = &PeltraOptions::colours_text,
     .help = "  --colours=COLOURS  the colours in index order: #RRGGBB or #RGB, ',' between\n"
             "               colours, ';' between palettes, clear for the clear pixels;\n"
             "               lightest; embedded (the picture's own table); or a .pal,\n"
             "               .gpl, .hex or .act file (--cgb: the palettes come first)\n",
     .meaning = "the colours given in index order"},
    // Characters in place, 1 bit a pixel and more grey characters.
    {.name = "order", .argument = Argument::choice, .first = &PeltraOptions::order,
     .help = "  --order=columns|rows  the order cells are numbered in (default columns);\n"
             "               the map stays row by row\n",
     .cannot_go_with = uint8_t(ModeWord::sprites), .meaning = "the order cells are numbered in",
     .words = order_words},
    {.name = "keep-duplicates", .argument = Argument::none, .flag = &PeltraOptions::keep_duplicates,
     .help = "  --keep-duplicates  every cell its own character, in that order\n",
     .meaning = "every cell its own character"},
    {.name = "depth", .argument = Argument::number, .low = 1, .high = 2, .first = &PeltraOptions::depth,
     .help = "  --depth=1|2  bits a pixel of the characters (default 2): 1 takes 8 bytes\n"
             "               a character, values 0 and 1\n",
     .cannot_go_with = uint8_t(ModeWord::cgb) | uint8_t(ModeWord::sprites), .meaning = "bits a pixel"},
    {.name = "max-characters", .argument = Argument::count, .low = 1, .high = 65536,
     .help = "  --max-characters=N  at most N characters, 1 to 65536 (default 256); past\n"
             "               256 the map takes 2 bytes a cell, little-endian\n",
     .cannot_go_with = uint8_t(ModeWord::cgb) | uint8_t(ModeWord::sprites), .meaning = "the most characters",
     .wide = &PeltraOptions::max_characters},
    // Fitting a picture that the hardware cannot show as it stands.
    {.name = "fit", .argument = Argument::none, .flag = &PeltraOptions::fit,
     .help = "  --fit        make the picture the nearest one the hardware shows (its\n"
             "               shades or palettes, its characters), then convert it\n",
     .meaning = "fitting the picture"},
    {.name = "dither", .argument = Argument::dither, .needs = Requirement::fit,
     .help = "  --dither=none|ordered|diffusion  with --fit: how the fit spreads its\n"
             "               error (default none)\n",
     .meaning = "the fit's dithering", .words = dither_words},
    // The way back: files to a picture.
    {.name = "reverse", .argument = Argument::number, .low = 1, .high = 256, .first = &PeltraOptions::reverse_width,
     .help = "  --reverse=W  given first, as --reverse=W <picture> -f=<font> [-m=<map>]:\n"
             "               write the picture that the files show, W cells wide, with\n"
             "               the options they were written with (--attributes,\n"
             "               --palettes, --cgb, --base, --depth, --max-characters)\n",
     .meaning = "the way back from files to a picture"},
    // Super Game Boy borders.
    {.name = "sgb-border", .argument = Argument::none, .flag = &PeltraOptions::sgb_border,
     .help = "  --sgb-border  a Super Game Boy border of 256 x 224 pixels: 3 palettes of\n"
             "               15 colours and clear, up to 256 tiles of 4 bits a pixel,\n"
             "               mirrored ones shared; -m writes the PCT_TRN block, -f the\n"
             "               tiles (32 bytes each), --palettes palettes 4 to 6 (32 bytes\n"
             "               each); -p, --cgb and --sprites cannot go with it\n",
     .meaning = "the Super Game Boy border mode"},
    {.name = "backdrop", .argument = Argument::colour, .needs = Requirement::sgb_border,
     .colour = &PeltraOptions::backdrop,
     .help = "  --backdrop=#RRGGBB  with --sgb-border: the colour the preview shows where\n"
             "               the border is clear (default #FFFFFF)\n",
     .meaning = "the border's backdrop colour"},
};

// Words that every tool takes alone, and so are no unknown options here.
constexpr std::string_view words_of_every_tool[] = {"help", "version"};

const LongOption* long_option_named(std::string_view name) {
  for (const LongOption& option : long_options)
    if (dos::equal_ignoring_case(name, option.name)) return &option;
  return nullptr;
}

// The option nearest to an unknown one: the long options, and the short
// outputs by their words ("--map" for -m).
std::string nearest_option(std::string_view name) {
  std::vector<std::string_view> known;
  for (const LongOption& option : long_options) known.push_back(option.name);
  for (const OutputRow& row : output_rows)
    if (row.letter != 0) known.push_back(row.label);
  const std::string_view near = nearest_word(name, known);
  if (near.empty()) return {};
  for (const OutputRow& row : output_rows)
    if (row.letter != 0 && near == row.label) return std::string("-") + row.letter;
  return "--" + std::string(near);
}

// What an option's argument must be, for the line after its syntax error:
// the option, what it takes, and what it was given (`rest`, after its name).
std::string what_it_takes(const LongOption& option, const char* rest) {
  const std::string name = std::string("--") + option.name;
  const std::string given = *rest == '=' ? rest + 1 : rest;
  switch (option.argument) {
    case Argument::none: return name + " takes no value, not " + given;
    case Argument::number:
    case Argument::count:
      return name + " takes " + std::to_string(option.low) + (option.high == option.low + 1 ? " or " : " to ") +
             std::to_string(option.high) + ", not " + given;
    case Argument::choice:
    case Argument::dither: {
      std::string words;
      for (const char* const* word = option.words; *word; ++word)
        words += std::string(word == option.words ? "" : word[1] ? ", " : " or ") + *word;
      return name + " takes " + words + ", not " + given;
    }
    case Argument::block: {
      uint16_t w = 0, h = 0;
      const char* p = given.c_str();
      if (scan_u16(p, w) && dos::to_lower(*p++) == 'x' && scan_u16(p, h) && *p == '\0' && (w % 8 || h % 8))
        return name + " takes multiples of 8: " + given;
      return name + " takes WxH, each 8 to " + std::to_string(option.high) + ": " + given;
    }
    case Argument::pair: return name + " takes two numbers, x,y: " + given;
    case Argument::name: return name + " takes a file's name";
    case Argument::colours: return name + " takes " + given_colours_forms;
    case Argument::output: return name + " takes a file's name or nothing";
    case Argument::colour: return name + " takes #RRGGBB, six hex digits: " + given;
    case Argument::syntax: {
      const std::string_view near = nearest_word(given, source_syntax_names());
      if (!near.empty()) return "unknown option " + name + "=" + given + " (did you mean " + name + "=" + std::string(near) + "?)";
      return name + " takes rgbasm, wla, sdas or c, not " + given;
    }
  }
  return name;
}

// Reads "=N" with N from `low` to `high`, nothing after it.
bool parse_number(const char* p, uint16_t low, uint16_t high, uint16_t& value) {
  uint16_t v = 0;
  if (*p++ != '=' || !scan_u16(p, v) || *p != '\0' || v < low || v > high) return false;
  value = v;
  return true;
}

// The same for a count that may be past what 16 bits hold.
bool parse_count(const char* p, uint32_t low, uint32_t high, uint32_t& value) {
  uint32_t v = 0;
  if (*p++ != '=' || !scan_up_to(p, high, v) || *p != '\0' || v < low) return false;
  value = v;
  return true;
}

// Reads "=<word>", one of `words` in either case, storing its place.
bool parse_choice(const char* p, const char* const* words, uint16_t& value) {
  if (*p++ != '=') return false;
  for (const char* const* word = words; *word; ++word)
    if (dos::equal_ignoring_case(p, *word)) {
      value = uint16_t(word - words);
      return true;
    }
  return false;
}

// Reads "=WxH" (either case of x) or "=x,y", nothing after it; a block's
// sides are multiples of 8 from `low` to `high`.
bool parse_two(const char* p, char separator, uint16_t low, uint16_t high, bool multiples_of_8, uint16_t& first,
               uint16_t& second) {
  uint16_t a = 0, b = 0;
  if (*p++ != '=' || !scan_u16(p, a) || dos::to_lower(*p++) != separator || !scan_u16(p, b) || *p != '\0')
    return false;
  const auto fits = [&](uint16_t v) { return v >= low && v <= high && (!multiples_of_8 || v % 8 == 0); };
  if (!fits(a) || !fits(b)) return false;
  first = a;
  second = b;
  return true;
}

// Reads "=#RRGGBB", six hex digits in either case, nothing after them.
bool parse_colour(const char* p, uint32_t& value) {
  if (*p++ != '=' || *p++ != '#') return false;
  uint32_t v = 0;
  for (int k = 0; k < 6; ++k, ++p) {
    const char c = dos::to_lower(*p);
    if (c >= '0' && c <= '9')
      v = v << 4 | uint32_t(c - '0');
    else if (c >= 'a' && c <= 'f')
      v = v << 4 | uint32_t(c - 'a' + 10);
    else
      return false;
  }
  if (*p != '\0') return false;
  value = v;
  return true;
}

// Applies the option's argument at `rest` (after its name): false when it
// is not what the option takes.
bool apply(const LongOption& option, PeltraOptions& options, const std::string& input_name, const char* rest) {
  switch (option.argument) {
    case Argument::none:
      // The flag holds even when something follows: the run stops on the
      // refusal, and the checks before that stop see it given.
      options.*option.flag = true;
      return *rest == '\0';
    case Argument::number:
      return parse_number(rest, uint16_t(option.low), uint16_t(option.high), options.*option.first);
    case Argument::count: return parse_count(rest, option.low, option.high, options.*option.wide);
    case Argument::choice: return parse_choice(rest, option.words, options.*option.first);
    case Argument::block:
      return parse_two(rest, 'x', uint16_t(option.low), uint16_t(option.high), true, options.*option.first,
                       options.*option.second);
    case Argument::pair:
      return parse_two(rest, ',', uint16_t(option.low), uint16_t(option.high), false, options.*option.first,
                       options.*option.second);
    case Argument::name:
    case Argument::colours:
      if (*rest != '=' || rest[1] == '\0') return false;
      if (option.list)
        (options.*option.list).push_back(rest + 1);
      else
        options.*option.text = rest + 1;
      return true;
    case Argument::output:
      request_output(options.output(option.output), input_name, rest, output_row(option.output).extension);
      return true;
    case Argument::syntax:
      if (*rest != '=' || !parse_source_syntax(rest + 1, options.source_syntax)) return false;
      options.*option.flag = true;
      return true;
    case Argument::dither: {
      uint16_t kind = 0;
      if (!parse_choice(rest, option.words, kind)) return false;
      options.dither = FitDither(kind);
      return true;
    }
    case Argument::colour: return parse_colour(rest, options.*option.colour);
  }
  return false;
}

// An option that starts with "--", by name in either case. A word that is
// no option is refused, with the option it is nearest to; one given twice
// is refused, since which of the two should hold is not clear.
bool parse_long_option(PeltraOptions& options, const std::string& input_name, const std::string& argument,
                       std::string* why, bool* unknown) {
  const std::string_view word = std::string_view(argument).substr(2);
  const std::string_view name = word.substr(0, word.find('='));
  const LongOption* option = long_option_named(name);
  if (!option) {
    for (std::string_view alone : words_of_every_tool)
      if (dos::equal_ignoring_case(name, alone)) return true;
    if (unknown) *unknown = true;
    if (why) {
      *why = "unknown option " + argument;
      if (const std::string near = nearest_option(name); !near.empty()) *why += " (did you mean " + near + "?)";
    }
    return false;
  }
  bool twice = false;
  // A font list may repeat: its fonts come in their order.
  for (const GivenOption& given : options.given) twice |= given.name == option->name && !option->list;
  options.given.push_back(GivenOption{argument, option->name, option->needs});
  if (twice) {
    if (why) *why = std::string("--") + option->name + " is given twice";
    return false;
  }
  const char* rest = argument.c_str() + 2 + name.size();
  if (apply(*option, options, input_name, rest)) return true;
  if (why) *why = what_it_takes(*option, rest);
  return false;
}

// Whether the option took a value other than its default (a refused one
// stores none), or was given at all.
bool taken(const LongOption& option, const PeltraOptions& options) {
  static const PeltraOptions defaults;
  if (option.flag) return options.*option.flag;
  if (option.first) return options.*option.first != defaults.*option.first;
  if (option.wide) return options.*option.wide != defaults.*option.wide;
  for (const GivenOption& given : options.given)
    if (given.name == option.name) return true;
  return false;
}

}  // namespace

bool tell_cannot_go_with(const PeltraOptions& options, ModeWord word, std::FILE* messages) {
  bool refused = false;
  const auto refuse = [&](uint8_t words, bool given, const char* what) {
    if (!(words & uint8_t(word)) || !given) return;
    std::fprintf(messages, "%s cannot go with %s !\n", what, mode_word_text(word));
    refused = true;
  };
  if (word == ModeWord::none) return false;
  for (const OutputRow& row : output_rows) refuse(row.cannot_go_with, options.output(row.output).given(), row.option);
  for (const LongOption& option : long_options)
    if (option.cannot_go_with) {
      const std::string name = std::string("--") + option.name;
      refuse(option.cannot_go_with, taken(option, options), name.c_str());
    }
  return refused;
}

uint16_t round_up_to_8(uint16_t size) {
  constexpr uint16_t largest = 65528;
  return size > largest ? largest : uint16_t((size + 7u) & ~7u);
}

std::string default_name(const std::string& input_name, const char* extension) {
  std::string name = input_name;
  const size_t dot = name.rfind('.');
  if (dot != std::string::npos && dot >= files::file_name_start(name)) name.erase(dot);
  return name + extension;
}

bool requirement_met(const PeltraOptions& options, Requirement requirement) {
  switch (requirement) {
    case Requirement::none: return true;
    case Requirement::metatiles: return options.metatiles();
    case Requirement::sprites: return options.sprites();
    case Requirement::cgb_or_sprites: return options.colour || options.sprites() || options.sgb_border;
    case Requirement::cgb: return options.colour || options.sgb_border;
    case Requirement::fit: return options.fit;
    case Requirement::sgb_border: return options.sgb_border;
  }
  return true;
}

const char* requirement_words(Requirement requirement) {
  switch (requirement) {
    case Requirement::none: return "";
    case Requirement::metatiles: return "--metatiles";
    case Requirement::sprites: return "--sprites";
    case Requirement::cgb_or_sprites: return "--cgb or --sprites";
    case Requirement::cgb: return "--cgb";
    case Requirement::fit: return "--fit";
    case Requirement::sgb_border: return "--sgb-border";
  }
  return "";
}

bool parse_option(PeltraOptions& options, const std::string& input_name, const std::string& argument,
                  std::string* why, bool* unknown) {
  const char* a = argument.c_str();
  if (a[0] != '-' && a[0] != '/') return false;
  if (a[0] == '-' && a[1] == '-') return parse_long_option(options, input_name, argument, why, unknown);
  const char letter = dos::to_lower(a[1]);
  if (letter == 's') {
    if (parse_size(options, a + 2)) return true;
    if (why) *why = "-s takes two sizes, w,h";
    return false;
  }
  if (letter == 'c') {
    options.shades_from_colours = true;
    return true;
  }
  for (const OutputRow& row : output_rows)
    if (row.letter != 0 && row.letter == letter) {
      request_output(options.output(row.output), input_name, a + 2, row.extension);
      return true;
    }
  return true;  // any other option is accepted and does nothing
}

namespace {

// The output that `argument` asks for without a name of its own ("-m",
// "--attributes"), or null.
const OutputRow* unnamed_output_option(const std::string& argument) {
  const char* a = argument.c_str();
  if (a[0] == '-' && a[1] == '-') {
    const LongOption* option = long_option_named(argument.substr(2));
    return option && option->argument == Argument::output ? &output_row(option->output) : nullptr;
  }
  if ((a[0] != '-' && a[0] != '/') || a[1] == '\0' || a[2] != '\0') return nullptr;
  for (const OutputRow& row : output_rows)
    if (row.letter != 0 && row.letter == dos::to_lower(a[1])) return &row;
  return nullptr;
}

// A single dash before a long option's name ("-cgb"): what it is read as.
void tell_single_dash(const std::string& argument, std::FILE* messages) {
  if (argument.size() < 3 || (argument[0] != '-' && argument[0] != '/') || argument[1] == '-') return;
  const std::string word = argument.substr(1, argument.find('=') - 1);
  const LongOption* option = long_option_named(word);
  if (!option) return;
  std::fprintf(messages, "%s is read as %c%c; --%s is %s\n", argument.c_str(), argument[0], argument[1],
               option->name, option->meaning);
}

}  // namespace

bool read_options(PeltraOptions& options, const std::vector<std::string>& arguments, std::FILE* messages) {
  bool all_accepted = true;
  for (size_t i = 2; i < arguments.size(); ++i) {
    const std::string& argument = arguments[i];
    std::string why;
    bool unknown = false;
    const bool accepted = parse_option(options, arguments[1], argument, &why, &unknown);
    if (!accepted) {
      if (!unknown) std::fprintf(messages, "syntax error \"%s\"\n", argument.c_str());
      if (!why.empty()) std::fprintf(messages, "%s\n", why.c_str());
      // A name given as a word of its own, after its output's option.
      const OutputRow* row = i > 2 ? unnamed_output_option(arguments[i - 1]) : nullptr;
      if (row && argument[0] != '-' && argument[0] != '/')
        std::fprintf(messages, "write %s=%s to name the %s\n", arguments[i - 1].c_str(), argument.c_str(),
                     row->unnamed);
      all_accepted = false;
      if (argument.compare(0, 2, "--") == 0) options.long_option_refused = true;
    }
    tell_single_dash(argument, messages);
  }
  return all_accepted;
}

std::string long_option_help() {
  std::string help;
  for (const LongOption& option : long_options)
    help += option.argument == Argument::output ? output_row(option.output).help : option.help ? option.help : "";
  return help;
}
