// The way back: a font, and the map, attribute map and palettes where
// given, drawn as the picture they show, W cells wide, and written as a
// PNG. A run of its own, chosen before any picture is read: its first name
// is the picture to write, and the files that the outputs' options name
// are read rather than written, so no mode of the conversion fits it.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

#include "options.hpp"

/// True when the first argument after the program's name is --reverse, in
/// either case, with a value or without one.
bool asks_for_reverse(const std::vector<std::string>& arguments);

/// Reads the files that the options name and writes the picture they show;
/// 0 when it was written, 1 after any refusal (nothing written then).
int run_reverse(const std::vector<std::string>& arguments, std::FILE* messages);

/// Tells a --reverse given after the picture of a conversion, where it
/// would have the picture written over; true when there was one.
bool tell_reverse_misplaced(const PeltraOptions& options, std::FILE* messages);
