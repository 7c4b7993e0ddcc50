// The files that a conversion writes: one table of outputs, a row each
// (its option, default extension, writing line, source twin and the
// function that writes it), and one writer list for every mode, in the
// order of their lines. A row writes only when what it is made from was
// made; a new output is one row and one function.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <span>
#include <string>
#include <vector>

#include "char_optimiser.hpp"
#include "hardware.hpp"
#include "metatiles.hpp"
#include "options.hpp"
#include "palette_packing.hpp"
#include "picture.hpp"
#include "source_output.hpp"
#include "sprites.hpp"

/// What the source twins of one run share: the constants files, filled as
/// the outputs are written, and the names of the outputs and twins written,
/// which no constants file may replace.
struct SourceTwinsRun {
  std::vector<SourceConstantsFile> constants;
  std::vector<std::string> written;
};

/// Where the outputs go and what they must not overwrite.
struct OutputTarget {
  std::string input_name;  // never written over, under any of its names
  std::FILE* messages = stdout;
  mutable SourceTwinsRun twins{};  // the run's record, kept as it writes
};

/// Everything a run made, as the writers take it; null where the mode
/// makes no such thing.
struct Finished {
  const OutputTarget& target;
  const PeltraOptions& options;
  const HardwareTarget& hardware;
  const Picture* picture = nullptr;          // grey modes
  const Characters* characters = nullptr;    // backgrounds
  const std::vector<Palette>* palettes = nullptr;  // colour modes
  const Metatiles* metatiles = nullptr;      // backgrounds
  const Sprites* sprites = nullptr;          // sprite modes
  std::span<const uint8_t> registers{};      // grey modes: BGP, or OBP0 and OBP1
  const std::vector<PaletteOf<most_border_colours>>* border_palettes = nullptr;  // a Super Game Boy border
};

struct OutputRow {
  Output output;
  const char* option;      // as refusals name it: "-p", "--attributes"
  char letter;             // the short option's letter; 0 for a long option's output
  const char* extension;   // of the default name
  const char* label;       // "writing %s %s ...": "screen", "map"
  const char* unnamed;     // "give the %s a name": "screen file"
  const char* source_kind;  // the twins' label part, "map"; null: no twins
  bool from_characters;    // made from the characters (which a map or font asks for)
  bool from_picture;       // made from the picture alone: written before the characters are made
  uint8_t cannot_go_with;  // ModeWord bits of the modes that refuse it
  const char* help;        // its lines of --help
  /// True when what it is made from was made.
  bool (*ready)(const Finished&);
  /// Makes its bytes and writes them under `name`, with their twins.
  bool (*write)(const Finished&, const OutputRow&, const std::string& name);
};

/// The outputs, in the order of their lines (the order of `Output`).
extern const OutputRow output_rows[output_count];
inline const OutputRow& output_row(Output output) { return output_rows[size_t(output)]; }

/// Writes `size` bytes as the file `name`, which appears whole or not at
/// all (a file of that name before stays as it was on any failure); false,
/// with a message, when it is the input file or the file the messages go
/// to, or cannot be opened or fully written.
bool write_file(const OutputTarget& target, const std::string& name, const uint8_t* data, size_t size);

/// The same, the `size` bytes put into the stream by `put` (false when
/// they could not all be written).
bool write_file(const OutputTarget& target, const std::string& name, size_t size,
                const std::function<bool(std::FILE*)>& put);

/// True when `options` ask for an output made from the characters.
bool characters_wanted(const PeltraOptions& options);

/// Every row asked for whose part of the result was made, each after its
/// writing line; an output left without a name is told in its place.
/// False when any of them failed. The rows made from the picture alone
/// (the screen file) are written when `from_picture`, before the result is
/// made; the others after it.
bool write_outputs(const Finished& finished, bool from_picture);
