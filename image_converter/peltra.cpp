#include "peltra.hpp"

#include <algorithm>

#include "command_line.hpp"
#include "files.hpp"
#include "outputs.hpp"
#include "shades.hpp"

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
    "               (default .preview.png)\n"
    "  --help       show this text;  --version  show the version\n";

// Decodes each image that the reader hands over into the screen buffer.
class DecodeIntoScreen : public GifImageSink {
 public:
  explicit DecodeIntoScreen(PeltraRun& run) : run_(run) {}
  void take_image(const ImageDescriptor& image, uint8_t colour_mask, const ColourTable& colours,
                  const uint8_t* data, size_t length) override {
    if (image.min_code_size > largest_min_code_size) return;  // codes would be wider than 12 bits
    init_decoder(run_.decoder, image.min_code_size);
    // With -c each image's own table gives its shades; an image with no
    // table at all keeps its indices.
    const bool shaded = run_.options.shades_from_colours && colours.entries > 0;
    if (shaded) shades_ = shades_from_colours(colours.rgb, colours.size, colours.entries);
    start_walk(run_.walk, run_.screen, ImageRect{image.left, image.top, image.width, image.height},
               image.interlaced, shaded ? shades_.data() : nullptr);
    // The tables hold no value above the widest colour mask of any image.
    run_.walk.below_4 = !shaded && std::max(run_.decoder.widest_mask, colour_mask) <= 3;
    decode_image_data(run_.decoder, data, length, colour_mask, put_pixels, &run_.walk);
  }

 private:
  PeltraRun& run_;
  ShadeTable shades_{};
};

enum class Input { read, cannot_open, read_failed, not_a_gif, not_a_png, png_too_large };

bool starts_a_picture(PeltraRun& run) {
  return is_png(run.input) || read_screen_descriptor(run.input, run.screen_descriptor, run.first_block);
}

// Reads the input front to back, once, so that a pipe gives what the same
// bytes give as a file. The header comes first: a file that is neither GIF
// nor PNG is not read further. A PNG is decoded here, so that a damaged
// one is told before anything else.
Input read_input(PeltraRun& run) {
  std::FILE* file = std::fopen(run.input_name.c_str(), "rb");
  if (!file) return Input::cannot_open;
  constexpr size_t header_size = 13;
  files::ReadStatus status = files::read_to_end(file, run.input, header_size);
  if (status == files::ReadStatus::too_large) {
    if (!starts_a_picture(run)) {
      std::fclose(file);
      return Input::not_a_gif;
    }
    status = files::read_to_end(file, run.input, SIZE_MAX);
  }
  std::fclose(file);
  if (status == files::ReadStatus::failed) return Input::read_failed;
  if (is_png(run.input)) {
    run.format = PictureFormat::png;
    PngStatus png = read_png_header(run.input, run.png.header);
    if (png == PngStatus::read) png = decode_png(run.input, run.png);
    if (png == PngStatus::damaged) return Input::not_a_png;
    if (png == PngStatus::too_large) return Input::png_too_large;
    return Input::read;
  }
  if (!read_screen_descriptor(run.input, run.screen_descriptor, run.first_block)) return Input::not_a_gif;
  return Input::read;
}

// Places the decoded PNG; with -c an indexed one takes its palette's shades.
void convert_png(PeltraRun& run) {
  ShadeTable shades{};
  const bool shaded = run.options.shades_from_colours && run.png.header.indexed;
  if (shaded) shades = shades_from_colours(run.png.palette.data(), run.png.palette.size(), run.png.palette.size() / 3);
  place_png(run.png, shaded ? shades.data() : nullptr, run.screen, run.walk);
  run.png.pixels.reset();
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
    case Input::not_a_gif:
      std::fprintf(messages, "%s not a gif-file !\n", run.input_name.c_str());
      return 1;
    case Input::not_a_png:
      std::fprintf(messages, "%s not a png-file !\n", run.input_name.c_str());
      return 1;
    case Input::png_too_large:
      std::fprintf(messages, "%s too large: a png-file of %lu*%lu pixels (at most 65535 each way, %lu in all) !\n",
                   run.input_name.c_str(), static_cast<unsigned long>(run.png.header.width),
                   static_cast<unsigned long>(run.png.header.height),
                   static_cast<unsigned long>(largest_png_pixels));
      return 1;
  }

  const bool png = run.format == PictureFormat::png;
  // A PNG's size is at most 65,535 each way, so it fits 16 bits.
  run.options.screen_width = round_up_to_8(png ? uint16_t(run.png.header.width) : run.screen_descriptor.width);
  run.options.screen_height = round_up_to_8(png ? uint16_t(run.png.header.height) : run.screen_descriptor.height);
  const bool options_read = read_options(run.options, arguments, messages);
  std::fprintf(messages, "converting %s %s with the size %u*%u\n", png ? "png" : "gif", run.input_name.c_str(),
               unsigned(run.options.screen_width), unsigned(run.options.screen_height));

  run.screen = create_screen_buffer(run.options.screen_width, run.options.screen_height);
  if (!run.screen.bytes) {
    std::fprintf(messages, "not enough memory !\n");
    return 1;
  }
  if (png)
    convert_png(run);
  else
    convert_gif(run);
  std::vector<uint8_t>().swap(run.input);  // decoded: the outputs need the memory more
  if (!run.options.shades_from_colours && run.walk.undrawn > 0)
    std::fprintf(messages, "%llu pixels above colour 3 not drawn (-c takes shades from the colours)\n",
                 static_cast<unsigned long long>(run.walk.undrawn));

  const OutputTarget target{run.input_name, messages};
  const bool written = write_outputs(target, run.options, run.screen);
  return options_read && written ? 0 : 1;
}

}  // namespace

void convert_gif(PeltraRun& run) {
  DecodeIntoScreen sink(run);
  scan_blocks(run.input, run.first_block, run.screen_descriptor, sink);
}

int run_peltra(const std::vector<std::string>& arguments, std::FILE* messages) {
  if (command_line::answer_help_or_version({"PELTRA", usage_line, help}, arguments, messages)) return 0;
  if (arguments.size() < 2) {
    std::fputs(usage_line, messages);
    return 1;
  }
  return command_line::reporting_memory(messages, [&] { return convert(arguments, messages); });
}
