#include "peltra.hpp"

#include <memory>
#include <string>

#include "command_line.hpp"
#include "files.hpp"
#include "output_file.hpp"
#include "outputs.hpp"
#include "picture_input.hpp"

namespace {

constexpr const char* usage_line = "PELTRA <file> [-s=w,h][-p[=<name>]][-m[=<name>]][-f[=<name>]]\n";
constexpr const char* help =
    "  <file>       the GIF or PNG picture to convert\n"
    "  -s=w,h       the picture's width and height in pixels (default: the GIF's\n"
    "               logical screen or the PNG's size, each rounded up to a\n"
    "               multiple of 8)\n"
    "  -c           shades from the colours' brightness, not from the indices\n"
    "  -p[=<name>]  write the screen file: the first 256 characters, 4,096 bytes\n"
    "               (default name: <file> up to its extension, plus .p)\n"
    "  -m[=<name>]  write the map file: a character number a cell (default .m)\n"
    "  -f[=<name>]  write the font file: the distinct characters (default .f)\n"
    "  -v[=<name>]  write a PNG of the picture as a Game Boy shows it\n"
    "               (default: <file> up to its extension, plus .preview.png)\n"
    "  -            as <file>: read the picture from standard input; every\n"
    "               output then needs its =<name>\n"
    "  options start with - or /, in either case; -s with anything but =w,h\n"
    "  and an argument without - or / are syntax errors; other letters are\n"
    "  accepted and do nothing\n"
    "  --help       show this text;  --version  show the version\n";

enum class Input { read, cannot_open, read_failed, not_a_picture };

// Reads the input front to back, once, so that a pipe gives what the same
// bytes give as a file. The start comes first: a file that no format takes
// is not read further.
Input read_input(PeltraRun& run) {
  std::FILE* file = files::open_input(run.input_name);
  if (!file) return Input::cannot_open;
  files::ReadStatus status = files::read_to_end(file, run.input, longest_signature);
  if (status == files::ReadStatus::too_large) {
    if (!starts_a_picture(run.input)) {
      files::close_input(file);
      return Input::not_a_picture;
    }
    status = files::read_to_end(file, run.input, SIZE_MAX);
  }
  files::close_input(file);
  return status == files::ReadStatus::failed ? Input::read_failed : Input::read;
}

// What the conversion found, told before the first writing line; true when
// the picture is whole.
bool tell_findings(const PeltraRun& run, std::FILE* messages) {
  bool whole = true;
  const ConversionFindings& found = run.found;
  if (found.input.cut_short) {
    std::fprintf(messages, "%s ends inside image %lu: the picture is incomplete !\n", run.input_name.c_str(),
                 static_cast<unsigned long>(found.input.images));
    whole = false;
  } else if (found.input.images == 0) {
    std::fprintf(messages, "%s holds no image !\n", run.input_name.c_str());
    whole = false;
  }
  if (found.undrawn > 0)
    std::fprintf(messages, "%llu pixels above colour 3 not drawn (-c takes shades from the colours)\n",
                 static_cast<unsigned long long>(found.undrawn));
  if (found.merged_colours > 0)
    std::fprintf(messages, "%u colours used, a Game Boy shows 4: shades merged\n", unsigned(found.merged_colours));
  if (found.colour_0_darkest) std::fprintf(messages, "hint: colour 0 is the darkest here; -c takes shades from the colours\n");
  const PeltraOptions& options = run.options;
  if (characters_wanted(options) && (options.picture_width % 8 != 0 || options.picture_height % 8 != 0))
    std::fprintf(messages, "the last %u columns and %u rows are no whole characters: left out of the map and font\n",
                 unsigned(options.picture_width % 8), unsigned(options.picture_height % 8));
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
      return 1;
  }
  // The format decodes what it must here, so that bytes it refuses are
  // told before anything else.
  std::string refusal;
  std::unique_ptr<PictureInput> input = open_picture(run.input, refusal);
  if (!input) {
    std::fprintf(messages, "%s%s", run.input_name.c_str(), refusal.c_str());
    return 1;
  }

  run.options.picture_width = round_up_to_8(input->width());
  run.options.picture_height = round_up_to_8(input->height());
  const bool options_read = read_options(run.options, arguments, messages);
  std::fprintf(messages, "converting %s %s with the size %u*%u\n", input->format_name(), run.input_name.c_str(),
               unsigned(run.options.picture_width), unsigned(run.options.picture_height));

  run.picture = create_picture(run.options.picture_width, run.options.picture_height);
  if (!run.picture.bytes) {
    std::fprintf(messages, "not enough memory !\n");
    return 1;
  }
  run.found = convert_images(*input, run.options.shades_from_colours, run.picture);
  // Placed: the characters and outputs need the memory more.
  input.reset();
  std::vector<uint8_t>().swap(run.input);
  const bool whole = tell_findings(run, messages);

  const Characters characters = characters_wanted(run.options) ? make_characters(run.picture) : Characters{};
  const OutputTarget target{run.input_name, messages};
  const bool written = write_outputs(target, run.options, run.picture, characters);
  return options_read && whole && written ? 0 : 1;
}

}  // namespace

int run_peltra(const std::vector<std::string>& arguments, std::FILE* messages) {
  if (command_line::answer_help_or_version({"PELTRA", usage_line, help}, arguments, messages)) return 0;
  if (arguments.size() < 2) {
    std::fputs(usage_line, messages);
    return 1;
  }
  return command_line::reporting_memory(messages, [&] { return convert(arguments, messages); });
}
