#include "outputs.hpp"

#include <algorithm>
#include <array>

#include "char_optimiser.hpp"
#include "files.hpp"
#include "output_file.hpp"
#include "preview.hpp"

namespace {

// An output asked for without a name while the input has none to give it.
bool tell_unnamed(const OutputTarget& target, bool unnamed, const char* what) {
  if (unnamed) std::fprintf(target.messages, "give the %s a name: standard input has none !\n", what);
  return !unnamed;
}

constexpr size_t screen_file_size = 4096;

bool write_screen_file(const OutputTarget& target, const std::string& name, const Picture& picture) {
  std::fprintf(target.messages, "writing screen %s ...\n", name.c_str());
  if (picture.size >= screen_file_size) return write_file(target, name, picture.bytes.get(), screen_file_size);
  // A smaller picture is followed by zero bytes up to the file's size.
  std::array<uint8_t, screen_file_size> screen_file{};
  std::copy_n(picture.bytes.get(), picture.size, screen_file.begin());
  return write_file(target, name, screen_file.data(), screen_file.size());
}

// The picture as map and font, once made.
struct Characters {
  HeapBytes map;
  HeapBytes font;
  uint16_t font_length = 0;
  bool made = false;
};

// Reduces the picture to its characters and writes the map, then the font.
bool write_characters(const OutputTarget& target, const PeltraOptions& options, const Picture& picture,
                      Characters& characters) {
  const size_t map_size = map_size_for(picture.width, picture.height);
  characters.map = allocate_zeroed(map_size);
  characters.font = allocate_zeroed(font_buffer_size);
  if (!characters.map || !characters.font) {
    std::fprintf(target.messages, "not enough memory !\n");
    return false;
  }
  if (!optimise_chars(picture.bytes.get(), picture.width, picture.height, characters.map.get(), characters.font.get(),
                      characters.font_length)) {
    std::fprintf(target.messages, "gif too komplex to optimize it !\n");
    std::fprintf(target.messages, "the picture has %lu distinct characters; a font holds 256\n",
                 static_cast<unsigned long>(count_distinct_chars(picture.bytes.get(), picture.width, picture.height)));
    tell_unnamed(target, options.map_unnamed, "map");
    tell_unnamed(target, options.font_unnamed, "font");
    return false;
  }
  characters.made = true;
  std::fprintf(target.messages, "optimized using %u chars\n", unsigned(characters.font_length / character_size));
  bool written = tell_unnamed(target, options.map_unnamed, "map");
  if (!options.map_name.empty()) {
    std::fprintf(target.messages, "writing map %s ...\n", options.map_name.c_str());
    written &= write_file(target, options.map_name, characters.map.get(), map_size);
  }
  written &= tell_unnamed(target, options.font_unnamed, "font");
  if (!options.font_name.empty()) {
    std::fprintf(target.messages, "writing font %s ...\n", options.font_name.c_str());
    written &= write_file(target, options.font_name, characters.font.get(), characters.font_length);
  }
  return written;
}

// Draws the preview from the characters when they were made, so that it
// shows what loading them shows; else from the picture.
bool write_preview(const OutputTarget& target, const std::string& name, const Picture& picture,
                   const Characters& characters) {
  std::fprintf(target.messages, "writing preview %s ...\n", name.c_str());
  if (picture.width == 0 || picture.height == 0 || !preview_fits(picture.width, picture.height)) {
    std::fprintf(target.messages, "error writing %s: no preview of %u*%u pixels !\n", name.c_str(),
                 unsigned(picture.width), unsigned(picture.height));
    return false;
  }
  const std::vector<uint8_t> greys =
      characters.made ? preview_from_characters(characters.map.get(), characters.font.get(), picture.width, picture.height)
                      : preview_from_picture(picture);
  const std::vector<uint8_t> png = encode_preview(greys, picture.width, picture.height);
  if (png.empty()) {
    std::fprintf(target.messages, "error writing %s !\n", name.c_str());
    return false;
  }
  return write_file(target, name, png.data(), png.size());
}

}  // namespace

bool write_file(const OutputTarget& target, const std::string& name, const uint8_t* data, size_t size) {
  // The input was read whole before this, but replacing it would still
  // destroy the user's picture. Standard input is known by the file it is
  // open on; a file named "-" is no input then.
  const bool is_input = files::is_standard_input(target.input_name)
                            ? files::names_stream(name, stdin)
                            : name == target.input_name || files::same_file(name, target.input_name);
  if (is_input) {
    std::fprintf(target.messages, "error writing %s: it is the input file !\n", name.c_str());
    return false;
  }
  // The file appears under its name only once every byte is in it.
  files::OutputFile file;
  switch (file.open(name, target.messages)) {
    case files::OutputStatus::opened: break;
    case files::OutputStatus::is_messages:
      std::fprintf(target.messages, "error writing %s: the messages go there !\n", name.c_str());
      return false;
    case files::OutputStatus::failed:
      std::fprintf(target.messages, "error writing %s !\n", name.c_str());
      return false;
  }
  file.reserve(size);
  const bool written = size == 0 || std::fwrite(data, 1, size, file.stream()) == size;
  if (!written || !file.commit()) {
    std::fprintf(target.messages, "error writing %s !\n", name.c_str());
    return false;
  }
  return true;
}

bool write_outputs(const OutputTarget& target, const PeltraOptions& options, const Picture& picture) {
  bool written = tell_unnamed(target, options.screen_file_unnamed, "screen file");
  if (!options.screen_file_name.empty()) written &= write_screen_file(target, options.screen_file_name, picture);
  Characters characters;
  if (!options.map_name.empty() || !options.font_name.empty()) {
    written &= write_characters(target, options, picture, characters);
  } else {
    written &= tell_unnamed(target, options.map_unnamed, "map");
    written &= tell_unnamed(target, options.font_unnamed, "font");
  }
  written &= tell_unnamed(target, options.preview_unnamed, "preview");
  if (!options.preview_name.empty()) written &= write_preview(target, options.preview_name, picture, characters);
  return written;
}
