#include "peltra.hpp"

#include "command_line.hpp"
#include "files.hpp"
#include "outputs.hpp"

namespace {

constexpr const char* usage_line = "PELTRA <file> [-s=w,h][-p[=<name>]][-m[=<name>]][-f[=<name>]]\n";
constexpr const char* help =
    "  <file>       the GIF picture to convert\n"
    "  -s=w,h       the picture's width and height in pixels (default: the GIF's\n"
    "               logical screen, each rounded up to a multiple of 8)\n"
    "  -p[=<name>]  write the screen file: the first 256 characters, 4,096 bytes\n"
    "               (default name: <file> up to its extension, plus .p)\n"
    "  -m[=<name>]  write the map file: a character number a cell (default .m)\n"
    "  -f[=<name>]  write the font file: the distinct characters (default .f)\n"
    "  --help       show this text;  --version  show the version\n";

// Decodes each image that the reader hands over into the screen buffer.
class DecodeIntoScreen : public GifImageSink {
 public:
  explicit DecodeIntoScreen(PeltraRun& run) : run_(run) {}
  void take_image(const ImageDescriptor& image, uint8_t colour_mask, const uint8_t* data, size_t length) override {
    if (image.min_code_size > largest_min_code_size) return;  // codes would be wider than 12 bits
    init_decoder(run_.decoder, image.min_code_size);
    start_walk(run_.walk, run_.screen, ImageRect{image.left, image.top, image.width, image.height},
               image.interlaced);
    decode_image_data(run_.decoder, data, length, colour_mask, put_pixels, &run_.walk);
  }

 private:
  PeltraRun& run_;
};

enum class Input { read, cannot_open, read_failed, not_a_gif };

// Reads the input front to back, once, so that a pipe gives what the same
// bytes give as a file. The header comes first: a file that is no GIF is
// not read further.
Input read_input(PeltraRun& run) {
  std::FILE* file = std::fopen(run.input_name.c_str(), "rb");
  if (!file) return Input::cannot_open;
  constexpr size_t header_size = 13;
  files::ReadStatus status = files::read_to_end(file, run.input, header_size);
  if (status == files::ReadStatus::too_large) {
    if (!read_screen_descriptor(run.input, run.screen_descriptor, run.first_block)) {
      std::fclose(file);
      return Input::not_a_gif;
    }
    status = files::read_to_end(file, run.input, SIZE_MAX);
  }
  std::fclose(file);
  if (status == files::ReadStatus::failed) return Input::read_failed;
  if (!read_screen_descriptor(run.input, run.screen_descriptor, run.first_block)) return Input::not_a_gif;
  return Input::read;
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
  }

  run.options.screen_width = round_up_to_8(run.screen_descriptor.width);
  run.options.screen_height = round_up_to_8(run.screen_descriptor.height);
  const bool options_read = read_options(run.options, arguments, messages);
  std::fprintf(messages, "converting gif %s with the size %u*%u\n", run.input_name.c_str(),
               unsigned(run.options.screen_width), unsigned(run.options.screen_height));

  run.screen = create_screen_buffer(run.options.screen_width, run.options.screen_height);
  if (!run.screen.bytes) {
    std::fprintf(messages, "not enough memory !\n");
    return 1;
  }
  convert_gif(run);
  std::vector<uint8_t>().swap(run.input);  // decoded: the outputs need the memory more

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
