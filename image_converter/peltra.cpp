#include "peltra.hpp"

#include <algorithm>
#include <array>
#include <memory>

#include "command_line.hpp"
#include "files.hpp"
#include "output_file.hpp"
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
    "               (default: <file> up to its extension, plus .preview.png)\n"
    "  -            as <file>: read the picture from standard input; every\n"
    "               output then needs its =<name>\n"
    "  options start with - or /, in either case; -s with anything but =w,h\n"
    "  and an argument without - or / are syntax errors; other letters are\n"
    "  accepted and do nothing\n"
    "  --help       show this text;  --version  show the version\n";

// True when some colour of the table is lighter than colour 0: only then
// can a picture that uses colour 0 have it as its darkest.
bool lighter_than_colour_0(const std::array<uint32_t, 256>& luma, size_t entries) {
  for (size_t i = 1; i < entries; ++i)
    if (luma[i] > luma[0]) return true;
  return false;
}

// True when the pixels use colour 0 and at least one other colour, and
// colour 0 is darker than every other one they use: a Game Boy shows value
// 0 as its lightest shade, so such a picture is likely shown inverted.
bool colour_0_is_darkest(const std::array<uint32_t, 256>& luma, size_t entries, const uint8_t* used) {
  if (!used[0]) return false;
  bool other = false;
  for (size_t i = 1; i < entries; ++i) {
    if (!used[i]) continue;
    if (luma[i] <= luma[0]) return false;
    other = true;
  }
  return other;
}

// What the hint watches for in the pixels' indices: colour 0, a colour
// lighter than it, and any other (as dark as colour 0 or darker).
constexpr uint8_t kind_colour_0 = 1, kind_lighter = 2, kind_other = 4;

// Sets the walk to watch the indices placed inside the picture for the
// hint, each sorted by `kinds` (filled here from the table's brightness).
// The watch stops at the first colour as dark as colour 0, which rules the
// hint out; and, where no colour is that dark, once colour 0 and a lighter
// one are seen, which make it sure.
void start_hint_watch(RasterWalk& walk, const std::array<uint32_t, 256>& luma, size_t entries,
                      std::array<uint8_t, 256>& kinds) {
  kinds.fill(0);  // indices past the table have no colour and do not count
  kinds[0] = kind_colour_0;
  bool any_as_dark = false;
  for (size_t i = 1; i < entries; ++i) {
    kinds[i] = luma[i] > luma[0] ? kind_lighter : kind_other;
    any_as_dark |= kinds[i] == kind_other;
  }
  walk.kinds = kinds.data();
  walk.seen = 0;
  walk.stop_bits = kind_other;
  walk.stop_value = any_as_dark ? 0xFF : kind_colour_0 | kind_lighter;
}

// After the image: the hint follows when colour 0 and only lighter ones
// were placed.
bool hint_follows(RasterWalk& walk) {
  walk.kinds = nullptr;
  return walk.seen == (kind_colour_0 | kind_lighter);
}

// Decodes each image that the reader hands over into the picture.
class DecodeIntoPicture : public GifImageSink {
 public:
  explicit DecodeIntoPicture(PeltraRun& run) : run_(run) {}
  void take_image(const ImageDescriptor& image, uint8_t colour_mask, const ColourTable& colours,
                  const uint8_t* data, size_t length) override {
    if (image.min_code_size > largest_min_code_size) return;  // codes would be wider than 12 bits
    const ImageRect rect{image.left, image.top, image.width, image.height};
    // With -c each image's own table gives its shades, ranked from the
    // colours that its pixels use inside the picture: a first decoding
    // finds them, from the decoder's state as it was, which the second
    // one starts from again. An image with no table at all keeps its
    // indices.
    const bool shaded = run_.options.shades_from_colours && colours.entries > 0;
    if (shaded) {
      std::array<uint8_t, 256> used{};
      if (!saved_) saved_ = std::make_unique<LzwDecoder>();
      *saved_ = run_.decoder;
      init_decoder(run_.decoder, image.min_code_size);
      start_walk(run_.walk, run_.picture, rect, image.interlaced);
      run_.walk.used = used.data();
      run_.walk.survey_only = true;
      decode_image_data(run_.decoder, data, length, colour_mask, put_pixels, &run_.walk);
      run_.decoder = *saved_;
      size_t distinct = 0;
      shades_ = shades_from_used_colours(colours.rgb, colours.size, colours.entries, used.data(), distinct);
      if (distinct > 4) run_.merged_colours = std::max(run_.merged_colours, distinct);
    }
    init_decoder(run_.decoder, image.min_code_size);
    const uint64_t undrawn = run_.walk.undrawn;
    start_walk(run_.walk, run_.picture, rect, image.interlaced, shaded ? shades_.data() : nullptr);
    // The tables hold no value above the widest colour mask of any image.
    run_.walk.below_4 = !shaded && std::max(run_.decoder.widest_mask, colour_mask) <= 3;
    // Without -c the colours that the pixels use are watched only where the
    // hint can follow from them, and only until they decide it.
    bool watch = !run_.options.shades_from_colours && !run_.colour_0_darkest && colours.entries > 0;
    std::array<uint32_t, 256> luma{};
    const size_t entries = std::min<size_t>(colours.entries, luma.size());
    if (watch) {
      luma = table_brightness(colours.rgb, colours.size, entries);
      watch = lighter_than_colour_0(luma, entries);
    }
    if (watch) start_hint_watch(run_.walk, luma, entries, kinds_);
    decode_image_data(run_.decoder, data, length, colour_mask, put_pixels, &run_.walk);
    if (watch) run_.colour_0_darkest = hint_follows(run_.walk);
    // Values above 3 are told for images whose indices are kept.
    if (shaded) run_.walk.undrawn = undrawn;
  }

 private:
  PeltraRun& run_;
  ShadeTable shades_{};
  std::unique_ptr<LzwDecoder> saved_;
  std::array<uint8_t, 256> kinds_{};
};

enum class Input { read, cannot_open, read_failed, not_a_gif, not_a_png, png_too_large };

bool starts_a_picture(PeltraRun& run) {
  return is_png(run.input) || read_screen_descriptor(run.input, run.logical_screen, run.first_block);
}

// Reads the input front to back, once, so that a pipe gives what the same
// bytes give as a file. The header comes first: a file that is neither GIF
// nor PNG is not read further. A PNG is decoded here, so that a damaged
// one is told before anything else.
Input read_input(PeltraRun& run) {
  std::FILE* file = files::open_input(run.input_name);
  if (!file) return Input::cannot_open;
  constexpr size_t header_size = 13;
  files::ReadStatus status = files::read_to_end(file, run.input, header_size);
  if (status == files::ReadStatus::too_large) {
    if (!starts_a_picture(run)) {
      files::close_input(file);
      return Input::not_a_gif;
    }
    status = files::read_to_end(file, run.input, SIZE_MAX);
  }
  files::close_input(file);
  if (status == files::ReadStatus::failed) return Input::read_failed;
  if (is_png(run.input)) {
    run.format = PictureFormat::png;
    PngStatus png = read_png_header(run.input, run.png.header);
    if (png == PngStatus::read) png = decode_png(run.input, run.png);
    if (png == PngStatus::damaged) return Input::not_a_png;
    if (png == PngStatus::too_large) return Input::png_too_large;
    return Input::read;
  }
  if (!read_screen_descriptor(run.input, run.logical_screen, run.first_block)) return Input::not_a_gif;
  return Input::read;
}

// Places the decoded PNG. With -c an indexed one takes its palette's
// shades and a colour one the shades of its pixels' colours, each ranked
// from the colours used inside the picture; without -c an indexed one is
// looked at for the hint where it can follow.
void convert_png(PeltraRun& run) {
  const DecodedPng& png = run.png;
  const std::vector<uint8_t>& palette = png.palette;
  const size_t entries = palette.size() / 3;
  std::array<uint8_t, 256> used{};
  if (run.options.shades_from_colours && png.header.indexed && entries > 0) {
    mark_used_indices(png, run.picture, used.data());
    size_t distinct = 0;
    const ShadeTable shades = shades_from_used_colours(palette.data(), palette.size(), entries, used.data(), distinct);
    if (distinct > 4) run.merged_colours = distinct;
    place_png(png, shades.data(), run.picture, run.walk);
    run.walk.undrawn = 0;  // indices past the palette: no colour, not an index kept
  } else if (run.options.shades_from_colours && !png.header.indexed) {
    UsedBrightnesses levels;
    add_brightnesses(png, run.picture, levels);
    levels.rank();
    if (levels.distinct() > 4) run.merged_colours = levels.distinct();
    place_png(png, nullptr, run.picture, run.walk, &levels);
  } else {
    if (!run.options.shades_from_colours && png.header.indexed && entries > 0) {
      const std::array<uint32_t, 256> luma = table_brightness(palette.data(), palette.size(), entries);
      if (lighter_than_colour_0(luma, entries)) {
        mark_used_indices(png, run.picture, used.data());
        run.colour_0_darkest = colour_0_is_darkest(luma, entries, used.data());
      }
    }
    place_png(png, nullptr, run.picture, run.walk);
  }
  run.png.pixels.reset();
}

// What the decoding found, told before the first writing line; true when
// the picture is whole.
bool tell_findings(const PeltraRun& run, std::FILE* messages) {
  bool whole = true;
  if (run.format == PictureFormat::gif && run.scan.cut_short) {
    std::fprintf(messages, "%s ends inside image %lu: the picture is incomplete !\n", run.input_name.c_str(),
                 static_cast<unsigned long>(run.scan.images));
    whole = false;
  } else if (run.format == PictureFormat::gif && run.scan.images == 0) {
    std::fprintf(messages, "%s holds no image !\n", run.input_name.c_str());
    whole = false;
  }
  if (run.walk.undrawn > 0)
    std::fprintf(messages, "%llu pixels above colour 3 not drawn (-c takes shades from the colours)\n",
                 static_cast<unsigned long long>(run.walk.undrawn));
  if (run.merged_colours > 0)
    std::fprintf(messages, "%u colours used, a Game Boy shows 4: shades merged\n", unsigned(run.merged_colours));
  if (run.colour_0_darkest) std::fprintf(messages, "hint: colour 0 is the darkest here; -c takes shades from the colours\n");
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
  run.options.picture_width = round_up_to_8(png ? uint16_t(run.png.header.width) : run.logical_screen.width);
  run.options.picture_height = round_up_to_8(png ? uint16_t(run.png.header.height) : run.logical_screen.height);
  const bool options_read = read_options(run.options, arguments, messages);
  std::fprintf(messages, "converting %s %s with the size %u*%u\n", png ? "png" : "gif", run.input_name.c_str(),
               unsigned(run.options.picture_width), unsigned(run.options.picture_height));

  run.picture = create_picture(run.options.picture_width, run.options.picture_height);
  if (!run.picture.bytes) {
    std::fprintf(messages, "not enough memory !\n");
    return 1;
  }
  if (png)
    convert_png(run);
  else
    convert_gif(run);
  std::vector<uint8_t>().swap(run.input);  // decoded: the outputs need the memory more
  const bool whole = tell_findings(run, messages);

  const Characters characters = characters_wanted(run.options) ? make_characters(run.picture) : Characters{};
  const OutputTarget target{run.input_name, messages};
  const bool written = write_outputs(target, run.options, run.picture, characters);
  return options_read && whole && written ? 0 : 1;
}

}  // namespace

void convert_gif(PeltraRun& run) {
  DecodeIntoPicture sink(run);
  run.scan = scan_blocks(run.input, run.first_block, run.logical_screen, sink);
}

int run_peltra(const std::vector<std::string>& arguments, std::FILE* messages) {
  if (command_line::answer_help_or_version({"PELTRA", usage_line, help}, arguments, messages)) return 0;
  if (arguments.size() < 2) {
    std::fputs(usage_line, messages);
    return 1;
  }
  return command_line::reporting_memory(messages, [&] { return convert(arguments, messages); });
}
