// The blocks of a background's map (--metatiles), made and told alike by
// the grey and colour backgrounds.
#pragma once

#include <cstdio>

#include "char_optimiser.hpp"
#include "metatiles.hpp"
#include "options.hpp"

/// The blocks of the map, when --metatiles asks for them and the
/// characters were made.
Metatiles metatiles_of(const PeltraOptions& options, const Characters& characters, bool with_attributes);

/// "optimized using %u chars" and how cutting the map into blocks went;
/// false when there were too many blocks.
bool tell_background_characters(const PeltraOptions& options, const Characters& characters,
                                const Metatiles& metatiles, size_t character_bytes, std::FILE* messages);
