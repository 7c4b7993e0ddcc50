#include "peltra.hpp"

#include <algorithm>
#include <memory>
#include <string>

#include "colours_option.hpp"
#include "character_depth.hpp"
#include "command_line.hpp"
#include "files.hpp"
#include "fit_stage.hpp"
#include "output_file.hpp"
#include "modes.hpp"
#include "outputs.hpp"
#include "input_formats.hpp"
#include "reverse.hpp"
#include "run_messages.hpp"
#include "tileset.hpp"

namespace {

// After the refusal of bytes that no format takes: what is read.
constexpr const char* no_format_direction = "PELTRA reads GIF and PNG pictures\n";

constexpr const char* usage_line = "PELTRA <file> [-s=w,h][-p[=<name>]][-m[=<name>]][-f[=<name>]]\n";
// --help: the picture and -s, -c, then the outputs of letters and the long
// options from their tables, then the rest.
std::string help_text() {
  std::string help =
      "  <file>       the GIF or PNG picture to convert\n"
      "  -s=w,h       the picture's width and height in pixels (default: the GIF's\n"
      "               logical screen or the PNG's size, each rounded up to a\n"
      "               multiple of 8)\n"
      "  -c           shades from the colours' brightness, not from the indices\n";
  for (const OutputRow& row : output_rows)
    if (row.letter != 0) help += row.help;
  help += long_option_help();
  help +=
      "  -            as <file>: read the picture from standard input; every\n"
      "               output then needs its =<name>\n"
      "  options start with - or /, in either case; -s with anything but =w,h\n"
      "  and an argument without - or / are syntax errors; other letters are\n"
      "  accepted and do nothing\n"
      "  --help       show this text;  --version  show the version\n";
  return help;
}

// How reading ended. The switch in `convert` has no default, so a value added here needs its case
// there, or the run goes on as if the input had been read.
enum class Input { read, cannot_open, read_failed, not_a_picture };

// Reads the input front to back, once, so that a pipe gives what the same
// bytes give as a file. The start comes first: a file that no format takes
// is not read further.
Input read_input(PeltraRun& run) {
  std::FILE* file = files::open_input(run.input_name);
  if (!file) return Input::cannot_open;
  // Stops after as many bytes as the longest signature has, enough to tell whether a format takes
  // the file. A file no longer than that is read whole here, and open_picture is left to refuse
  // it.
  files::ReadStatus status = files::read_to_end(file, run.input, longest_signature);
  // Being too large is no error here: it means that more bytes follow the signature.
  if (status == files::ReadStatus::too_large) {
    if (!starts_a_picture(run.input)) {
      files::close_input(file);
      return Input::not_a_picture;
    }
    // Goes on in the same stream without rewinding, which a pipe could not do; SIZE_MAX lifts the
    // limit.
    status = files::read_to_end(file, run.input, SIZE_MAX);
  }
  files::close_input(file);
  // The status is that of the last read made, so a failure in either one arrives here.
  return status == files::ReadStatus::failed ? Input::read_failed : Input::read;
}

// The tilesets' characters, one font after another, read when any is named
// (as many as fit from the first number on); false, told, when one cannot
// be taken.
bool take_tileset(PeltraRun& run, const Mode& mode, std::FILE* messages) {
  const PeltraOptions& options = run.options;
  for (const std::string& name : options.tilesets) {
    if (files::is_standard_input(name) && files::is_standard_input(run.input_name)) {
      std::fprintf(messages, "give the tileset a name: standard input is the picture !\n");
      return false;
    }
    // What fits from the base, within --max-characters in a grey font.
    size_t limit = run.hardware.character_room() - options.base;
    if (!mode.colour && !mode.sprites) limit = std::min<size_t>(limit, options.max_characters);
    const size_t have = run.tileset.size() / character_size;
    const size_t most = limit > have ? limit - have : 0;
    const size_t bytes = run.hardware.character_bytes();
    std::vector<uint8_t> font;
    const TilesetStatus status = read_tileset(name, most, font, bytes);
    if (!tell_tileset(status, name, most, font.size(), messages, bytes)) return false;
    const std::vector<uint8_t> characters = characters_from(run.hardware, font);
    run.tileset.insert(run.tileset.end(), characters.begin(), characters.end());
  }
  return true;
}

// Tells the first long option given that needs what the options lack;
// true when there was one.
bool tell_needs(const PeltraOptions& options, Requirement requirement, std::FILE* messages) {
  if (requirement_met(options, requirement)) return false;
  for (const GivenOption& given : options.given)
    if (given.needs == requirement) {
      std::fprintf(messages, "%s needs %s !\n", given.text.c_str(), requirement_words(requirement));
      return true;
    }
  return false;
}

// The options checked against the mode, in the order the refusals are
// told; true when the run stops here, with nothing written. A refused long
// option is the first cause: what it leaves missing is not told again.
bool refuse_options(const PeltraOptions& options, const Mode& mode, bool options_read, std::FILE* messages) {
  const auto refused = [&] {
    if (options.long_option_refused) return true;
    if (tell_reverse_misplaced(options, messages)) return true;
    for (Requirement requirement :
         {Requirement::metatiles, Requirement::sprites, Requirement::cgb_or_sprites, Requirement::fit,
          Requirement::sgb_border})
      if (tell_needs(options, requirement, messages)) return true;
    bool cannot = tell_cannot_go_with(options, mode.word, messages);
    if (mode.refuse) cannot |= mode.refuse(options, messages);
    if (cannot) return true;
    if (!options_read && mode.syntax_error_stops) return true;
    return tell_needs(options, Requirement::cgb, messages);
  };
  if (!refused()) return false;
  std::fprintf(messages, "nothing written\n");
  return true;
}

// Makes the picture the mode takes from every image of the input; false,
// told, when memory runs out.
bool make_picture(PeltraRun& run, const Mode& mode, PictureInput& input, std::FILE* messages) {
  const PeltraOptions& options = run.options;
  if (options.fit) return make_fitted_picture(run, mode, input, messages);
  if (mode.colour) {
    run.colour_picture = create_colour_picture(options.picture_width, options.picture_height);
    if (!run.colour_picture.pixels) {
      std::fprintf(messages, "not enough memory !\n");
      return false;
    }
    run.colour_found = convert_colour_images(input, run.colour_picture);
    return true;
  }
  if (!create_grey_picture(run, mode, messages)) return false;
  run.found = convert_images(input, options.shades_from_colours, run.picture, &run.given,
                             uint8_t((1u << run.hardware.bits_per_pixel) - 1));
  return true;
}

// What the picture holds, told before the first output; true when the
// input was whole.
bool tell_picture(const PeltraRun& run, const Mode& mode, std::FILE* messages) {
  bool whole;
  if (mode.colour) {
    whole = tell_input(run.input_name, run.colour_found.input, messages);
    if (run.colour_found.uncoloured > 0)
      std::fprintf(messages, "%llu pixels not drawn: their image has no colour table\n",
                   static_cast<unsigned long long>(run.colour_found.uncoloured));
  } else {
    const ConversionFindings& found = run.found;
    whole = tell_input(run.input_name, found.input, messages);
    if (found.undrawn > 0)
      std::fprintf(messages, "%llu pixels above colour 3 not drawn (-c takes shades from the colours)\n",
                   static_cast<unsigned long long>(found.undrawn));
    if (found.merged_colours > 0)
      std::fprintf(messages, "%u colours used, a Game Boy shows 4: shades merged\n", unsigned(found.merged_colours));
    if (found.colour_0_darkest && !run.given.given())
      std::fprintf(messages, "hint: colour 0 is the darkest here; -c takes shades from the colours\n");
  }
  mode.tell_picture(run, messages);
  return whole;
}
int convert(const std::vector<std::string>& arguments, std::FILE* messages) {
  auto run_holder = std::make_unique<PeltraRun>();
  PeltraRun& run = *run_holder;
  run.input_name = arguments[1];
  switch (read_input(run)) {
    case Input::read: break;
    case Input::cannot_open:
      std::fprintf(messages, "Error opening %s !\n", run.input_name.c_str());
      return 1;
    case Input::read_failed:
      std::fprintf(messages, "Error reading %s !\n", run.input_name.c_str());
      return 1;
    case Input::not_a_picture:
      std::fprintf(messages, "%s%s", run.input_name.c_str(), no_format_refusal);
      std::fprintf(messages, "%s", no_format_direction);
      return 1;
  }
  // The format decodes what it must here, so that bytes it refuses are
  // told before anything else.
  std::string refusal;
  std::unique_ptr<PictureInput> input = open_picture(run.input, refusal);
  if (!input) {
    std::fprintf(messages, "%s%s", run.input_name.c_str(), refusal.c_str());
    if (refusal == no_format_refusal) std::fprintf(messages, "%s", no_format_direction);
    return 1;
  }

  run.options.picture_width = round_up_to_8(input->width());
  run.options.picture_height = round_up_to_8(input->height());
  const bool options_read = read_options(run.options, arguments, messages);
  std::fprintf(messages, "converting %s %s with the size %u*%u\n", input->format_name(), run.input_name.c_str(),
               unsigned(run.options.picture_width), unsigned(run.options.picture_height));
  const Mode& mode = mode_for(run.options);
  if (refuse_options(run.options, mode, options_read, messages)) return 1;
  run.hardware = hardware_for(mode, run.options);
  if (refuse_fit_size(run.options, messages)) return 1;
  if (!take_tileset(run, mode, messages)) return 1;
  // Looked at here, so that a run without --colours never reaches its code.
  if (!run.options.colours_text.empty() && !take_given_colours(run, mode, messages)) return 1;
  if (!make_picture(run, mode, *input, messages)) return 1;
  // Released: the result and the outputs need the memory more.
  input.reset();
  std::vector<uint8_t>().swap(run.input);
  const bool whole = tell_picture(run, mode, messages);
  if (run.given.given() && !settle_given_colours(run, mode, messages)) return 1;
  if (!mode.colour && tell_values_past_depth(run.picture, run.hardware, messages)) {
    std::fprintf(messages, "nothing written\n");
    return 1;
  }

  // What was decoded is written as asked, whole or not; the status tells.
  const OutputTarget target{run.input_name, messages};
  bool written = write_outputs(mode.finished(run, target), true);
  const Made made = mode.make(run, messages);
  if (made == Made::refused) return 1;
  if (run.options.fit) tell_fit(run, mode, messages);
  written &= write_outputs(mode.finished(run, target), false);
  return options_read && whole && made == Made::ready && written ? 0 : 1;
}

}  // namespace

int run_peltra(const std::vector<std::string>& arguments, std::FILE* messages) {
  // The help lines come from the option tables: put together only when
  // asked for, not on every start.
  const std::string help = command_line::asks_for_help(arguments) ? help_text() : std::string();
  if (command_line::answer_help_or_version({"PELTRA", usage_line, help.c_str()}, arguments, messages)) return 0;
  if (arguments.size() < 2) {
    std::fputs(usage_line, messages);
    return 1;
  }
  // The way back reads files and writes a picture: a run of its own.
  if (asks_for_reverse(arguments))
    return command_line::reporting_memory(messages, [&] { return run_reverse(arguments, messages); });
  return command_line::reporting_memory(messages, [&] { return convert(arguments, messages); });
}
