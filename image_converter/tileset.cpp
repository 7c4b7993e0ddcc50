/*
 * Loads a font whole into memory and turns the outcome into a verdict and a message. The reading
 * half prints nothing: it hands back a status, which the other half words for the user and reduces
 * to go on or stop.
 */
#include "tileset.hpp"

#include "char_optimiser.hpp"
#include "files.hpp"
#include "output_file.hpp"

TilesetStatus read_tileset(const std::string& name, size_t most, std::vector<uint8_t>& font, size_t character_bytes) {
  std::FILE* file = files::open_input(name);
  if (!file) return TilesetStatus::cannot_open;
  // One byte past the most that fit tells a font too large, without
  // reading all of a huge file.
  const files::ReadStatus status = files::read_to_end(file, font, most * character_bytes + 1);
  // Closing comes before the tests, so the returns below need no cleanup.
  files::close_input(file);
  if (status == files::ReadStatus::failed) return TilesetStatus::read_failed;
  // Both tests are needed: with `most` 256 and 16 bytes a character, a file of 4097 bytes reads as
  // complete and fails just the second, while 4098 bytes give too_large.
  if (status == files::ReadStatus::too_large || font.size() > most * character_bytes) return TilesetStatus::too_many;
  // An empty file passes here, as a font of no characters.
  if (font.size() % character_bytes != 0) return TilesetStatus::no_whole_characters;
  return TilesetStatus::read;
}

bool tell_tileset(TilesetStatus status, const std::string& name, size_t most, size_t bytes, std::FILE* messages,
                  size_t character_bytes) {
  switch (status) {
    case TilesetStatus::read: return true;
    case TilesetStatus::cannot_open: std::fprintf(messages, "Error opening %s !\n", name.c_str()); break;
    case TilesetStatus::read_failed: std::fprintf(messages, "Error reading %s !\n", name.c_str()); break;
    case TilesetStatus::no_whole_characters:
      std::fprintf(messages, "tileset %s is no font: %lu bytes are no whole characters of %lu !\n", name.c_str(),
                   static_cast<unsigned long>(bytes), static_cast<unsigned long>(character_bytes));
      break;
    case TilesetStatus::too_many:
      std::fprintf(messages, "tileset %s holds more characters than the %lu that fit !\n", name.c_str(),
                   static_cast<unsigned long>(most));
      break;
  }
  return false;
}
