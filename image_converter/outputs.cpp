#include "outputs.hpp"

#include <algorithm>
#include <array>
#include <span>

#include "char_optimiser.hpp"
#include "files.hpp"
#include "output_file.hpp"
#include "preview.hpp"
#include "source_output.hpp"

namespace {

// An output asked for without a name while the input has none to give it.
bool tell_unnamed(const OutputTarget& target, bool unnamed, const char* what) {
  if (unnamed) std::fprintf(target.messages, "give the %s a name: standard input has none !\n", what);
  return !unnamed;
}

// The palettes as the hardware takes them: 4 colours of 15 bits each,
// little-endian.
std::vector<uint8_t> palette_bytes(const std::vector<Palette>& palettes) {
  std::vector<uint8_t> bytes;
  for (const Palette& palette : palettes)
    for (uint16_t colour : palette.colours) {
      bytes.push_back(uint8_t(colour & 0xFF));
      bytes.push_back(uint8_t(colour >> 8));
    }
  return bytes;
}

// What every writer is given: in colour mode no grey picture, and the
// palettes that the attributes number.
struct Finished {
  const OutputTarget& target;
  const PeltraOptions& options;
  const Picture* picture;  // null in colour mode
  const Characters& characters;
  const std::vector<Palette>* palettes;  // null in grey mode
  const Metatiles& metatiles;
};

constexpr size_t screen_file_size = 4096;

// Writes a binary output and, with --source, its source twins after it,
// each with its writing line; the twins only once the output is written.
bool write_binary(const OutputTarget& target, const PeltraOptions& options, const std::string& name,
                  const char* kind, std::span<const uint8_t> bytes, const std::vector<SourceConstant>& constants) {
  if (!write_file(target, name, bytes.data(), bytes.size())) return false;
  if (!options.source) return true;
  bool written = true;
  for (const SourceTwin& twin : make_source_twins(options.source_syntax, name, kind, bytes, constants)) {
    std::fprintf(target.messages, "writing source %s ...\n", twin.name.c_str());
    written &= write_file(target, twin.name, reinterpret_cast<const uint8_t*>(twin.text.data()), twin.text.size());
  }
  return written;
}

// The constants of a picture's map and attribute map: its size in cells.
std::vector<SourceConstant> cell_constants(const PeltraOptions& options) {
  return {{"WIDTH", uint32_t(options.picture_width / 8)}, {"HEIGHT", uint32_t(options.picture_height / 8)}};
}

// The screen file: the first 4,096 bytes of the picture.
bool write_screen_file(const Finished& f) {
  bool written = tell_unnamed(f.target, f.options.screen_file_unnamed, "screen file");
  const std::string& name = f.options.screen_file_name;
  if (name.empty() || !f.picture) return written;
  std::fprintf(f.target.messages, "writing screen %s ...\n", name.c_str());
  const Picture& picture = *f.picture;
  if (picture.size >= screen_file_size)
    return write_binary(f.target, f.options, name, "screen", {picture.bytes.get(), screen_file_size}, {}) && written;
  // A smaller picture is followed by zero bytes up to the file's size.
  std::array<uint8_t, screen_file_size> screen_file{};
  std::copy_n(picture.bytes.get(), picture.size, screen_file.begin());
  return write_binary(f.target, f.options, name, "screen", screen_file, {}) && written;
}

// How cutting the map into blocks went, told after the characters.
bool tell_metatiles(const Finished& f) {
  const Metatiles& blocks = f.metatiles;
  std::FILE* messages = f.target.messages;
  if (blocks.status == Metatiles::Status::not_made) return true;
  const unsigned left_columns = unsigned((f.options.picture_width / 8) % blocks.cells_wide);
  const unsigned left_rows = unsigned((f.options.picture_height / 8) % blocks.cells_high);
  if (left_columns != 0 || left_rows != 0)
    std::fprintf(messages,
                 "the last %u columns and %u rows of characters are no whole metatiles: left out of the block map\n",
                 left_columns, left_rows);
  if (blocks.status == Metatiles::Status::too_many) {
    std::fprintf(messages, "the picture needs %lu metatiles, a block map holds %lu !\n",
                 static_cast<unsigned long>(blocks.count), static_cast<unsigned long>(most_metatiles));
    return false;
  }
  std::fprintf(messages, "optimized using %lu metatiles\n", static_cast<unsigned long>(blocks.count));
  if (blocks.number_size() == 2)
    std::fprintf(messages, "%lu metatiles: the block map takes 2 bytes a block\n", static_cast<unsigned long>(blocks.count));
  return true;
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
      return tell_metatiles(f);
  }
  return false;
}

// Where the characters could not be held at all, nothing more is told of
// the map and font; where there are too many, their names are still asked for.
bool told_of_characters(const Finished& f, bool unnamed, const char* what) {
  if (f.characters.status == Characters::Status::no_memory) return true;
  return tell_unnamed(f.target, unnamed, what);
}

// A byte a cell, row by row, taken from each cell's map entry; streamed,
// unless source twins need the bytes.
bool write_cells(const Finished& f, const std::string& name, const char* kind, uint8_t MapEntry::*field) {
  const MapEntry* map = f.characters.map.get();
  const size_t size = f.characters.map_size;
  if (f.options.source) {
    std::vector<uint8_t> bytes(size);
    for (size_t k = 0; k < size; ++k) bytes[k] = map[k].*field;
    return write_binary(f.target, f.options, name, kind, bytes, cell_constants(f.options));
  }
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

// The map file: the character number of each cell (in its bank), a byte
// each; with metatiles the block map, each block's number in 1 or 2 bytes.
bool write_map(const Finished& f) {
  const bool written = told_of_characters(f, f.options.map_unnamed, "map");
  const std::string& name = f.options.map_name;
  if (name.empty() || f.characters.status != Characters::Status::made) return written;
  const Metatiles& blocks = f.metatiles;
  if (blocks.status == Metatiles::Status::too_many) return written;
  std::fprintf(f.target.messages, "writing map %s ...\n", name.c_str());
  if (blocks.status == Metatiles::Status::not_made) return write_cells(f, name, "map", &MapEntry::character) && written;
  std::vector<uint8_t> bytes;
  bytes.reserve(blocks.block_map.size() * blocks.number_size());
  for (uint32_t number : blocks.block_map) {
    bytes.push_back(uint8_t(number & 0xFF));
    if (blocks.number_size() == 2) bytes.push_back(uint8_t(number >> 8));
  }
  std::vector<SourceConstant> constants = cell_constants(f.options);
  constants.push_back({"METATILES_WIDE", blocks.block_columns});
  constants.push_back({"METATILES_HIGH", blocks.block_rows});
  return write_binary(f.target, f.options, name, "map", bytes, constants) && written;
}

// The metatile definitions: each block's character numbers, then its
// attributes in colour mode.
bool write_metatile_defs(const Finished& f) {
  const bool written = told_of_characters(f, f.options.metatile_defs_unnamed, "metatile definitions");
  const std::string& name = f.options.metatile_defs_name;
  if (name.empty() || f.metatiles.status != Metatiles::Status::made) return written;
  std::fprintf(f.target.messages, "writing metatile definitions %s ...\n", name.c_str());
  const std::vector<uint8_t>& bytes = f.metatiles.definitions;
  return write_binary(f.target, f.options, name, "metatiles", bytes, {{"METATILES", uint32_t(f.metatiles.count)}}) &&
         written;
}

// The attribute map: each cell's palette, bank and mirror bits, a byte each.
bool write_attributes(const Finished& f) {
  const bool written = told_of_characters(f, f.options.attributes_unnamed, "attribute map");
  const std::string& name = f.options.attributes_name;
  if (name.empty() || f.characters.status != Characters::Status::made) return written;
  std::fprintf(f.target.messages, "writing attributes %s ...\n", name.c_str());
  return write_cells(f, name, "attributes", &MapEntry::attributes) && written;
}

// The palettes (colour mode only): 4 colours each, 15 bits little-endian.
bool write_palette_file(const OutputTarget& target, const PeltraOptions& options,
                        const std::vector<Palette>* palettes) {
  const bool written = tell_unnamed(target, options.palettes_unnamed, "palettes");
  const std::string& name = options.palettes_name;
  if (name.empty() || !palettes) return written;
  std::fprintf(target.messages, "writing palettes %s ...\n", name.c_str());
  const std::vector<uint8_t> bytes = palette_bytes(*palettes);
  return write_binary(target, options, name, "palettes", bytes, {{"PALETTES", uint32_t(palettes->size())}}) &&
         written;
}

bool write_palettes(const Finished& f) { return write_palette_file(f.target, f.options, f.palettes); }

// The font file: the distinct characters, 16 bytes each.
bool write_font(const Finished& f) {
  const bool written = told_of_characters(f, f.options.font_unnamed, "font");
  const std::string& name = f.options.font_name;
  if (name.empty() || f.characters.status != Characters::Status::made) return written;
  std::fprintf(f.target.messages, "writing font %s ...\n", name.c_str());
  const uint32_t characters = f.characters.font_length / character_size;
  return write_binary(f.target, f.options, name, "font", {f.characters.font.get(), f.characters.font_length},
                      {{"CHARACTERS", characters}}) &&
         written;
}

// Writes a preview of the picture's size, its pixels (1 or 3 bytes each)
// made by `draw` once the size is known to fit.
bool write_preview_png(const OutputTarget& target, const PeltraOptions& options, bool unnamed, int channels,
                       const std::function<std::vector<uint8_t>()>& draw) {
  const bool written = tell_unnamed(target, unnamed, "preview");
  const std::string& name = options.preview_name;
  if (name.empty()) return written;
  std::FILE* messages = target.messages;
  const uint16_t width = options.picture_width, height = options.picture_height;
  std::fprintf(messages, "writing preview %s ...\n", name.c_str());
  if (width == 0 || height == 0 || !preview_fits(width, height, channels)) {
    std::fprintf(messages, "error writing %s: no preview of %u*%u pixels !\n", name.c_str(), unsigned(width),
                 unsigned(height));
    return false;
  }
  const std::vector<uint8_t> png = encode_preview(draw(), width, height, channels);
  if (png.empty()) {
    std::fprintf(messages, "error writing %s !\n", name.c_str());
    return false;
  }
  return write_file(target, name, png.data(), png.size()) && written;
}

// The preview, drawn from the characters when they were made, so that it
// shows what loading them shows; else from the picture.
bool write_preview(const Finished& f) {
  return write_preview_png(f.target, f.options, f.options.preview_unnamed, f.palettes ? 3 : 1, [&] {
    const uint16_t width = f.options.picture_width, height = f.options.picture_height;
    const MapEntry* map = f.characters.map.get();
    const uint8_t* font = f.characters.font.get();
    if (f.palettes) return preview_from_colour_characters(map, font, f.options.base, *f.palettes, width, height);
    if (f.characters.status == Characters::Status::made) return preview_from_characters(map, font, width, height);
    return preview_from_picture(*f.picture);
  });
}

// The outputs in the order of their lines.
using Writer = bool (*)(const Finished&);
constexpr Writer writers[] = {write_screen_file, tell_characters,     write_map,      write_attributes,
                              write_metatile_defs, write_font,        write_palettes, write_preview};

bool write_all(const Finished& finished) {
  bool written = true;
  for (Writer writer : writers) written &= writer(finished);
  return written;
}

// ---- sprites ----

struct SpritesFinished {
  const OutputTarget& target;
  const PeltraOptions& options;
  const Sprites& sprites;
  const std::vector<Palette>* palettes;  // null in grey mode
};

// The metasprites: each frame's object count, then 4 bytes an object.
bool write_metasprites(const SpritesFinished& f) {
  const bool written = tell_unnamed(f.target, f.options.metasprites_unnamed, "metasprites");
  const std::string& name = f.options.metasprites_name;
  if (name.empty()) return written;
  std::fprintf(f.target.messages, "writing metasprites %s ...\n", name.c_str());
  std::vector<uint8_t> bytes;
  for (const SpriteFrame& frame : f.sprites.frames) {
    bytes.push_back(uint8_t(frame.objects.size()));
    for (const SpriteObject& object : frame.objects)
      bytes.insert(bytes.end(), {uint8_t(object.dy), uint8_t(object.dx), object.character, object.attributes});
  }
  return write_binary(f.target, f.options, name, "metasprites", bytes,
                      {{"FRAMES", uint32_t(f.sprites.frames.size())}}) &&
         written;
}

bool write_sprite_font(const SpritesFinished& f) {
  const bool written = tell_unnamed(f.target, f.options.font_unnamed, "font");
  const std::string& name = f.options.font_name;
  if (name.empty()) return written;
  std::fprintf(f.target.messages, "writing font %s ...\n", name.c_str());
  return write_binary(f.target, f.options, name, "font", f.sprites.font,
                      {{"CHARACTERS", uint32_t(f.sprites.characters)}}) &&
         written;
}

bool write_sprite_palettes(const SpritesFinished& f) { return write_palette_file(f.target, f.options, f.palettes); }

// Every frame drawn from its objects over a checkered background.
bool write_sprite_preview(const SpritesFinished& f) {
  return write_preview_png(f.target, f.options, f.options.preview_unnamed, f.palettes ? 3 : 1, [&] {
    return preview_from_sprites(f.sprites, f.options.base, f.options.pivot_x, f.options.pivot_y,
                                f.options.tall_objects, f.palettes, f.options.picture_width,
                                f.options.picture_height);
  });
}

using SpriteWriter = bool (*)(const SpritesFinished&);
constexpr SpriteWriter sprite_writers[] = {write_metasprites, write_sprite_font, write_sprite_palettes,
                                           write_sprite_preview};

}  // namespace

bool write_sprite_outputs(const OutputTarget& target, const PeltraOptions& options, const Sprites& sprites,
                          const std::vector<Palette>* palettes) {
  const SpritesFinished finished{target, options, sprites, palettes};
  bool written = true;
  for (SpriteWriter writer : sprite_writers) written &= writer(finished);
  return written;
}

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
  return !options.map_name.empty() || !options.font_name.empty() || !options.attributes_name.empty() ||
         !options.metatile_defs_name.empty();
}

bool write_outputs(const OutputTarget& target, const PeltraOptions& options, const Picture& picture,
                   const Characters& characters, const Metatiles& metatiles) {
  return write_all(Finished{target, options, &picture, characters, nullptr, metatiles});
}

bool write_colour_outputs(const OutputTarget& target, const PeltraOptions& options, const Characters& characters,
                          const std::vector<Palette>& palettes, const Metatiles& metatiles) {
  return write_all(Finished{target, options, nullptr, characters, &palettes, metatiles});
}
