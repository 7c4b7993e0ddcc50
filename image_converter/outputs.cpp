#include "outputs.hpp"

#include <algorithm>
#include <array>

#include "character_depth.hpp"
#include "border.hpp"
#include "files.hpp"
#include "output_file.hpp"
#include "preview.hpp"

namespace {

constexpr size_t screen_file_size = 4096;

bool characters_made(const Finished& f) {
  return f.characters && f.characters->status == Characters::Status::made;
}

// True when an output of the same constants file as `row`'s output
// `name` is still to be written in this step of the run (the screen file is
// written before the characters are made, the others after them).
bool shares_constants_later(const Finished& f, const OutputRow& row, const std::string& constants) {
  for (const OutputRow* later = &row + 1; later != std::end(output_rows); ++later) {
    const std::string& name = f.options.output(later->output).name;
    if (later->source_kind && later->from_picture == row.from_picture && !name.empty() && later->ready(f) &&
        source_constants_name(f.options.source_syntax, name) == constants)
      return true;
  }
  return false;
}

// A file that PELTRA did not write keeps its name: the constants file is
// new beside the outputs, and "title.h" or "title.inc" may be the
// program's own. Only a regular file is looked into; nothing else is read.
bool replaces_foreign_file(SourceSyntax syntax, const std::string& name) {
  if (files::names_special_file(name)) return false;
  std::FILE* file = std::fopen(name.c_str(), "rb");
  if (!file) return false;
  char start[16] = {};
  const size_t got = files::regular_file_size(file) >= 0 ? std::fread(start, 1, sizeof start, file) : 0;
  std::fclose(file);
  return !is_source_text(syntax, {start, got});
}

// The constants file of `name`'s outputs, after the last of them in this
// step, with its writing line; it holds the constants of every output of
// it written so far in the run.
bool write_source_constants(const Finished& f, const OutputRow& row, const std::string& name) {
  const SourceSyntax syntax = f.options.source_syntax;
  const std::string constants = source_constants_name(syntax, name);
  const SourceTwinsRun& run = f.target.twins;
  const auto file = std::find_if(run.constants.begin(), run.constants.end(),
                                 [&](const SourceConstantsFile& c) { return c.name == constants; });
  if (file == run.constants.end() || shares_constants_later(f, row, constants)) return true;
  std::fprintf(f.target.messages, "writing source %s ...\n", constants.c_str());
  for (const std::string& written : run.written)
    if (written == constants || files::same_file(written, constants)) {
      std::fprintf(f.target.messages, "error writing %s: an output of this run has that name !\n",
                   constants.c_str());
      return false;
    }
  if (replaces_foreign_file(syntax, constants)) {
    std::fprintf(f.target.messages, "error writing %s: PELTRA did not write the file there, so it stays !\n",
                 constants.c_str());
    return false;
  }
  const SourceTwin text = make_source_constants(syntax, *file);
  return write_file(f.target, text.name, reinterpret_cast<const uint8_t*>(text.text.data()), text.text.size());
}

// Writes a binary output and, with --source, its source twins after it,
// each with its writing line; the twins only once the output is written.
// The last output of a constants file in this step writes that file too,
// whether or not its own bytes could be written.
bool write_binary(const Finished& f, const OutputRow& row, const std::string& name, std::span<const uint8_t> bytes,
                  const std::vector<SourceConstant>& constants) {
  const bool twins = f.options.source && row.source_kind;
  bool written = write_file(f.target, name, bytes.data(), bytes.size());
  if (!twins) return written;
  SourceTwinsRun& run = f.target.twins;
  if (written) {
    run.written.push_back(name);
    if (!source_can_include(name)) {
      std::fprintf(f.target.messages, "no source for %s: an include cannot name it (a '\"', '\\' or control byte) !\n",
                   name.c_str());
      written = false;
    } else {
      add_source_constants(run.constants, f.options.source_syntax, name, row.source_kind, bytes.size(), constants);
      for (const SourceTwin& twin : make_source_twins(f.options.source_syntax, name, row.source_kind, bytes)) {
        std::fprintf(f.target.messages, "writing source %s ...\n", twin.name.c_str());
        run.written.push_back(twin.name);
        written &= write_file(f.target, twin.name, reinterpret_cast<const uint8_t*>(twin.text.data()),
                              twin.text.size());
      }
    }
  }
  return write_source_constants(f, row, name) && written;
}

// The constants of a picture's map and attribute map: its size in cells.
std::vector<SourceConstant> cell_constants(const PeltraOptions& options) {
  return {{"WIDTH", uint32_t(options.picture_width / 8)}, {"HEIGHT", uint32_t(options.picture_height / 8)}};
}

// ---- what each row is made from ----

bool has_picture(const Finished& f) { return f.picture != nullptr; }
bool has_palettes(const Finished& f) {
  return f.palettes != nullptr || !f.registers.empty() || f.border_palettes != nullptr;
}
bool has_metasprites(const Finished& f) { return f.sprites != nullptr; }
bool always(const Finished&) { return true; }
bool has_font(const Finished& f) { return f.sprites || characters_made(f); }
bool has_map(const Finished& f) {
  return characters_made(f) && !(f.metatiles && f.metatiles->status == Metatiles::Status::too_many);
}
bool has_metatile_defs(const Finished& f) { return f.metatiles && f.metatiles->status == Metatiles::Status::made; }

// ---- the writers ----

// The screen file: the first 4,096 bytes of the picture; a smaller
// picture is followed by zero bytes up to the file's size. Of characters of
// 1 bit a pixel, their 256 in 2,048 bytes.
bool write_screen_file(const Finished& f, const OutputRow& row, const std::string& name) {
  const Picture& picture = *f.picture;
  std::array<uint8_t, screen_file_size> screen_file{};
  if (picture.size >= screen_file_size) {
    if (f.hardware.bits_per_pixel == 2)
      return write_binary(f, row, name, {picture.bytes.get(), screen_file_size}, {});
    std::copy_n(picture.bytes.get(), screen_file_size, screen_file.begin());
  } else {
    std::copy_n(picture.bytes.get(), picture.size, screen_file.begin());
  }
  if (f.hardware.bits_per_pixel == 2) return write_binary(f, row, name, screen_file, {});
  return write_binary(f, row, name, characters_for(f.hardware, screen_file), {});
}

// A byte a cell, row by row, taken from each cell's map entry; streamed,
// unless source twins need the bytes.
bool write_cells(const Finished& f, const OutputRow& row, const std::string& name, uint8_t MapEntry::*field) {
  const MapEntry* map = f.characters->map.get();
  const size_t size = f.characters->map_size;
  if (f.options.source) {
    std::vector<uint8_t> bytes(size);
    for (size_t k = 0; k < size; ++k) bytes[k] = map[k].*field;
    return write_binary(f, row, name, bytes, cell_constants(f.options));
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
bool write_map(const Finished& f, const OutputRow& row, const std::string& name) {
  if (f.border_palettes)
    return write_binary(f, row, name, border_transfer_block(f.characters->map.get(), *f.border_palettes),
                        cell_constants(f.options));
  const Characters& characters = *f.characters;
  if (f.hardware.map_entry_bytes == 2 && characters.map_high) {
    // Numbers past 256: 2 bytes a cell, the low one first.
    std::vector<uint8_t> bytes(2 * characters.map_size);
    for (size_t k = 0; k < characters.map_size; ++k) {
      bytes[2 * k] = characters.map[k].character;
      bytes[2 * k + 1] = characters.map_high[k];
    }
    return write_binary(f, row, name, bytes, cell_constants(f.options));
  }
  if (!f.metatiles || f.metatiles->status == Metatiles::Status::not_made)
    return write_cells(f, row, name, &MapEntry::character);
  const Metatiles& blocks = *f.metatiles;
  std::vector<uint8_t> bytes;
  bytes.reserve(blocks.block_map.size() * blocks.number_size());
  for (uint32_t number : blocks.block_map) {
    bytes.push_back(uint8_t(number & 0xFF));
    if (blocks.number_size() == 2) bytes.push_back(uint8_t(number >> 8));
  }
  std::vector<SourceConstant> constants = cell_constants(f.options);
  constants.push_back({"METATILES_WIDE", blocks.block_columns});
  constants.push_back({"METATILES_HIGH", blocks.block_rows});
  return write_binary(f, row, name, bytes, constants);
}

// The attribute map: each cell's palette, bank and mirror bits, a byte each.
bool write_attributes(const Finished& f, const OutputRow& row, const std::string& name) {
  return write_cells(f, row, name, &MapEntry::attributes);
}

// The metatile definitions: each block's character numbers, then its
// attributes in colour mode.
bool write_metatile_defs(const Finished& f, const OutputRow& row, const std::string& name) {
  return write_binary(f, row, name, f.metatiles->definitions, {{"METATILES", uint32_t(f.metatiles->count)}});
}

// The metasprites: each frame's object count, then 4 bytes an object.
bool write_metasprites(const Finished& f, const OutputRow& row, const std::string& name) {
  std::vector<uint8_t> bytes;
  for (const SpriteFrame& frame : f.sprites->frames) {
    bytes.push_back(uint8_t(frame.objects.size()));
    for (const SpriteObject& object : frame.objects)
      bytes.insert(bytes.end(), {uint8_t(object.dy), uint8_t(object.dx), object.character, object.attributes});
  }
  return write_binary(f, row, name, bytes, {{"FRAMES", uint32_t(f.sprites->frames.size())}});
}

// The font file: the characters in number order, 16 bytes each.
bool write_font(const Finished& f, const OutputRow& row, const std::string& name) {
  if (f.sprites)
    return write_binary(f, row, name, f.sprites->font, {{"CHARACTERS", uint32_t(f.sprites->characters)}});
  const Characters& characters = *f.characters;
  // Characters of 1 bit a pixel are held as 2 and packed as they are
  // written; every other depth is held as it is written.
  const size_t held = f.hardware.bits_per_pixel == 1 ? character_size : f.hardware.character_bytes();
  const std::vector<SourceConstant> count{{"CHARACTERS", uint32_t(characters.font_length / held)}};
  if (f.hardware.bits_per_pixel != 1)
    return write_binary(f, row, name, {characters.font.get(), characters.font_length}, count);
  return write_binary(f, row, name, characters_for(f.hardware, {characters.font.get(), characters.font_length}),
                      count);
}

// The palettes as the hardware takes them: each colour 15 bits,
// little-endian.
bool write_palettes(const Finished& f, const OutputRow& row, const std::string& name) {
  if (f.border_palettes)
    return write_binary(f, row, name, border_palette_bytes(*f.border_palettes),
                        {{"PALETTES", uint32_t(f.hardware.palettes)}});
  // Grey: the palette registers, a byte each (2 bits a value, value 0's lowest).
  if (!f.palettes) return write_binary(f, row, name, f.registers, {{"PALETTES", uint32_t(f.registers.size())}});
  std::vector<uint8_t> bytes;
  for (const Palette& palette : *f.palettes)
    for (uint16_t colour : palette.colours) {
      bytes.push_back(uint8_t(colour & 0xFF));
      bytes.push_back(uint8_t(colour >> 8));
    }
  return write_binary(f, row, name, bytes, {{"PALETTES", uint32_t(f.palettes->size())}});
}

// The preview of the picture's size: the sprites' frames from their
// objects; else from the characters when they were made, so that it shows
// what loading them shows; else from the picture.
bool write_preview(const Finished& f, const OutputRow&, const std::string& name) {
  std::FILE* messages = f.target.messages;
  const uint16_t width = f.options.picture_width, height = f.options.picture_height;
  const int channels = f.palettes || f.border_palettes ? 3 : 1;
  if (width == 0 || height == 0 || !preview_fits(width, height, channels)) {
    std::fprintf(messages, "error writing %s: no preview of %u*%u pixels !\n", name.c_str(), unsigned(width),
                 unsigned(height));
    return false;
  }
  const auto draw = [&] {
    if (f.sprites)
      return preview_from_sprites(*f.sprites, f.options.base, f.options.pivot_x, f.options.pivot_y,
                                  f.options.tall_objects, f.palettes, width, height, f.hardware, f.registers);
    if (f.border_palettes)
      return preview_from_border(f.characters->map.get(), f.characters->font.get(), *f.border_palettes,
                                 f.options.backdrop);
    const MapEntry* map = characters_made(f) ? f.characters->map.get() : nullptr;
    const uint8_t* font = characters_made(f) ? f.characters->font.get() : nullptr;
    if (f.palettes)
      return preview_from_colour_characters(map, font, f.options.base, *f.palettes, width, height, f.hardware);
    if (map)
      return preview_from_characters(map, font, width, height, f.options.base, f.characters->map_high.get());
    return preview_from_picture(*f.picture);
  };
  const std::vector<uint8_t> png = encode_preview(draw(), width, height, channels);
  if (png.empty()) {
    std::fprintf(messages, "error writing %s !\n", name.c_str());
    return false;
  }
  return write_file(f.target, name, png.data(), png.size());
}

constexpr uint8_t refused_with_cgb = uint8_t(ModeWord::cgb), refused_with_sprites = uint8_t(ModeWord::sprites);

// One output: its name told missing, or its writing line and the file,
// when what it is made from was made. Where the characters could not be
// held at all, nothing more is told of the outputs made from them.
bool write_output(const Finished& f, const OutputRow& row) {
  const OutputRequest& request = f.options.output(row.output);
  bool written = true;
  const bool unheld = f.characters && f.characters->status == Characters::Status::no_memory;
  if (request.unnamed && !(row.from_characters && unheld)) {
    std::fprintf(f.target.messages, "give the %s a name: standard input has none !\n", row.unnamed);
    written = false;
  }
  if (request.name.empty() || !row.ready(f)) return written;
  std::fprintf(f.target.messages, "writing %s %s ...\n", row.label, request.name.c_str());
  return row.write(f, row, request.name) && written;
}

}  // namespace

const OutputRow output_rows[output_count] = {
    {Output::screen, "-p", 'p', ".p", "screen", "screen file", "screen", false, true,
     refused_with_cgb | refused_with_sprites,
     "  -p[=<name>]  write the screen file: the first 256 characters, 4,096 bytes\n"
     "               (default name: <file> up to its extension, plus .p)\n",
     has_picture, write_screen_file},
    {Output::map, "-m", 'm', ".m", "map", "map", "map", true, false, refused_with_sprites,
     "  -m[=<name>]  write the map file: a character number a cell (default .m)\n", has_map, write_map},
    {Output::attributes, "--attributes", 0, ".atr", "attributes", "attribute map", "attributes", true, false,
     refused_with_sprites,
     "  --attributes[=<name>]  write the attribute map: palette, bank and mirror\n"
     "               bits, a byte a cell (default .atr)\n",
     characters_made, write_attributes},
    {Output::metatile_defs, "--metatile-defs", 0, ".mtd", "metatile definitions", "metatile definitions",
     "metatiles", true, false, 0, "  --metatile-defs[=<name>]  write each block's characters (default .mtd)\n",
     has_metatile_defs, write_metatile_defs},
    {Output::metasprites, "--metasprites", 0, ".spr", "metasprites", "metasprites", "metasprites", false, false, 0,
     "  --metasprites[=<name>]  write each frame's objects: a count, then dy,\n"
     "               dx, character, attributes (default .spr)\n",
     has_metasprites, write_metasprites},
    {Output::font, "-f", 'f', ".f", "font", "font", "font", true, false, 0,
     "  -f[=<name>]  write the font file: the distinct characters (default .f)\n", has_font, write_font},
    {Output::palettes, "--palettes", 0, ".pal", "palettes", "palettes", "palettes", false, false, 0,
     "  --palettes[=<name>]  write the palettes, 8 bytes each (default .pal);\n"
     "               without --cgb the palette registers: BGP, or OBP0, OBP1\n",
     has_palettes, write_palettes},
    {Output::preview, "-v", 'v', ".preview.png", "preview", "preview", nullptr, false, false, 0,
     "  -v[=<name>]  write a PNG of the picture as a Game Boy shows it\n"
     "               (default: <file> up to its extension, plus .preview.png)\n",
     always, write_preview},
};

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
  for (const OutputRow& row : output_rows)
    if (row.from_characters && options.wants(row.output)) return true;
  return false;
}

bool write_outputs(const Finished& finished, bool from_picture) {
  bool written = true;
  for (const OutputRow& row : output_rows)
    if (row.from_picture == from_picture) written &= write_output(finished, row);
  return written;
}
