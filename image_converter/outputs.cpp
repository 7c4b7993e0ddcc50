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

// What every writer is given: in colour mode no grey picture, and the
// palettes that the attributes number.
struct Finished {
  const OutputTarget& target;
  const PeltraOptions& options;
  const Picture* picture;  // null in colour mode
  const Characters& characters;
  const std::vector<Palette>* palettes;  // null in grey mode
};

constexpr size_t screen_file_size = 4096;

// The screen file: the first 4,096 bytes of the picture.
bool write_screen_file(const Finished& f) {
  bool written = tell_unnamed(f.target, f.options.screen_file_unnamed, "screen file");
  const std::string& name = f.options.screen_file_name;
  if (name.empty() || !f.picture) return written;
  std::fprintf(f.target.messages, "writing screen %s ...\n", name.c_str());
  const Picture& picture = *f.picture;
  if (picture.size >= screen_file_size)
    return write_file(f.target, name, picture.bytes.get(), screen_file_size) && written;
  // A smaller picture is followed by zero bytes up to the file's size.
  std::array<uint8_t, screen_file_size> screen_file{};
  std::copy_n(picture.bytes.get(), picture.size, screen_file.begin());
  return write_file(f.target, name, screen_file.data(), screen_file.size()) && written;
}

// How making the characters went, told before the map and font lines.
bool tell_characters(const Finished& f) {
  std::FILE* messages = f.target.messages;
  switch (f.characters.status) {
    case Characters::Status::not_made: return true;
    case Characters::Status::no_memory: std::fprintf(messages, "not enough memory !\n"); return false;
    case Characters::Status::too_many:
      std::fprintf(messages, "gif too komplex to optimize it !\n");
      std::fprintf(messages, "the picture has %lu distinct characters; a font holds 256\n",
                   static_cast<unsigned long>(f.characters.distinct));
      return false;
    case Characters::Status::made:
      if (!characters_wanted(f.options)) return true;
      std::fprintf(messages, "optimized using %u chars\n", unsigned(f.characters.font_length / character_size));
      return true;
  }
  return false;
}

// Where the characters could not be held at all, nothing more is told of
// the map and font; where there are too many, their names are still asked for.
bool told_of_characters(const Finished& f, bool unnamed, const char* what) {
  if (f.characters.status == Characters::Status::no_memory) return true;
  return tell_unnamed(f.target, unnamed, what);
}

// A byte a cell, row by row, taken from each cell's map entry.
bool write_cells(const Finished& f, const std::string& name, uint8_t MapEntry::*field) {
  const MapEntry* map = f.characters.map.get();
  const size_t size = f.characters.map_size;
  return write_file(f.target, name, size, [&](std::FILE* stream) {
    std::array<uint8_t, 4096> bytes;
    for (size_t done = 0; done < size;) {
      const size_t n = std::min(bytes.size(), size - done);
      for (size_t k = 0; k < n; ++k) bytes[k] = map[done + k].*field;
      if (std::fwrite(bytes.data(), 1, n, stream) != n) return false;
      done += n;
    }
    return true;
  });
}

// The map file: the character number of each cell (in its bank), a byte each.
bool write_map(const Finished& f) {
  const bool written = told_of_characters(f, f.options.map_unnamed, "map");
  const std::string& name = f.options.map_name;
  if (name.empty() || f.characters.status != Characters::Status::made) return written;
  std::fprintf(f.target.messages, "writing map %s ...\n", name.c_str());
  return write_cells(f, name, &MapEntry::character) && written;
}

// The attribute map: each cell's palette, bank and mirror bits, a byte each.
bool write_attributes(const Finished& f) {
  const bool written = told_of_characters(f, f.options.attributes_unnamed, "attribute map");
  const std::string& name = f.options.attributes_name;
  if (name.empty() || f.characters.status != Characters::Status::made) return written;
  std::fprintf(f.target.messages, "writing attributes %s ...\n", name.c_str());
  return write_cells(f, name, &MapEntry::attributes) && written;
}

// The palettes: 4 colours each, 15 bits little-endian.
bool write_palettes(const Finished& f) {
  const bool written = tell_unnamed(f.target, f.options.palettes_unnamed, "palettes");
  const std::string& name = f.options.palettes_name;
  if (name.empty() || !f.palettes) return written;
  std::fprintf(f.target.messages, "writing palettes %s ...\n", name.c_str());
  std::vector<uint8_t> bytes;
  for (const Palette& palette : *f.palettes)
    for (uint16_t colour : palette.colours) {
      bytes.push_back(uint8_t(colour & 0xFF));
      bytes.push_back(uint8_t(colour >> 8));
    }
  return write_file(f.target, name, bytes.data(), bytes.size()) && written;
}

// The font file: the distinct characters, 16 bytes each.
bool write_font(const Finished& f) {
  const bool written = told_of_characters(f, f.options.font_unnamed, "font");
  const std::string& name = f.options.font_name;
  if (name.empty() || f.characters.status != Characters::Status::made) return written;
  std::fprintf(f.target.messages, "writing font %s ...\n", name.c_str());
  return write_file(f.target, name, f.characters.font.get(), f.characters.font_length) && written;
}

// The preview, drawn from the characters when they were made, so that it
// shows what loading them shows; else from the picture.
bool write_preview(const Finished& f) {
  const bool written = tell_unnamed(f.target, f.options.preview_unnamed, "preview");
  const std::string& name = f.options.preview_name;
  if (name.empty()) return written;
  std::FILE* messages = f.target.messages;
  const uint16_t width = f.options.picture_width, height = f.options.picture_height;
  const int channels = f.palettes ? 3 : 1;
  std::fprintf(messages, "writing preview %s ...\n", name.c_str());
  if (width == 0 || height == 0 || !preview_fits(width, height, channels)) {
    std::fprintf(messages, "error writing %s: no preview of %u*%u pixels !\n", name.c_str(), unsigned(width),
                 unsigned(height));
    return false;
  }
  const bool made = f.characters.status == Characters::Status::made;
  const MapEntry* map = f.characters.map.get();
  const uint8_t* font = f.characters.font.get();
  const std::vector<uint8_t> pixels =
      f.palettes ? preview_from_colour_characters(map, font, f.options.base, *f.palettes, width, height)
      : made     ? preview_from_characters(map, font, width, height)
                 : preview_from_picture(*f.picture);
  const std::vector<uint8_t> png = encode_preview(pixels, width, height, channels);
  if (png.empty()) {
    std::fprintf(messages, "error writing %s !\n", name.c_str());
    return false;
  }
  return write_file(f.target, name, png.data(), png.size()) && written;
}

// The outputs in the order of their lines.
using Writer = bool (*)(const Finished&);
constexpr Writer writers[] = {write_screen_file, tell_characters, write_map,    write_attributes,
                              write_font,        write_palettes,  write_preview};

bool write_all(const Finished& finished) {
  bool written = true;
  for (Writer writer : writers) written &= writer(finished);
  return written;
}

}  // namespace

bool write_file(const OutputTarget& target, const std::string& name, const uint8_t* data, size_t size) {
  return write_file(target, name, size,
                    [&](std::FILE* stream) { return size == 0 || std::fwrite(data, 1, size, stream) == size; });
}

bool write_file(const OutputTarget& target, const std::string& name, size_t size,
                const std::function<bool(std::FILE*)>& put) {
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
  const bool written = put(file.stream());
  if (!written || !file.commit()) {
    std::fprintf(target.messages, "error writing %s !\n", name.c_str());
    return false;
  }
  return true;
}

bool characters_wanted(const PeltraOptions& options) {
  return !options.map_name.empty() || !options.font_name.empty() || !options.attributes_name.empty();
}

bool write_outputs(const OutputTarget& target, const PeltraOptions& options, const Picture& picture,
                   const Characters& characters) {
  return write_all(Finished{target, options, &picture, characters, nullptr});
}

bool write_colour_outputs(const OutputTarget& target, const PeltraOptions& options, const Characters& characters,
                          const std::vector<Palette>& palettes) {
  return write_all(Finished{target, options, nullptr, characters, &palettes});
}
