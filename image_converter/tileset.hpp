// An existing font read for --tileset: its characters come first, with
// their numbers, and the picture's new characters follow them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

enum class TilesetStatus { read, cannot_open, read_failed, no_whole_characters, too_many };

/// Reads the font `name` (`character_bytes` a character: 16, or 8 of 1 bit
/// a pixel) into `font`; too many when it holds more than `most` characters.
TilesetStatus read_tileset(const std::string& name, size_t most, std::vector<uint8_t>& font,
                           size_t character_bytes = 16);

/// Tells why a tileset could not be taken; false when it could not.
bool tell_tileset(TilesetStatus status, const std::string& name, size_t most, size_t bytes, std::FILE* messages,
                  size_t character_bytes = 16);
