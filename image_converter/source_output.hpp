// Assembler and C source twins of a binary output: the same bytes under a
// label, for rgbasm, WLA-DX, sdcc's assembler and C, and the constants of
// the outputs that share a stem in a file of their own (<stem>.inc, or
// <stem>.h for C) that each twin includes, so that a program can test them
// before the data. Pure text; the caller writes the files.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

enum class SourceSyntax { rgbasm, wla, sdas, c };

/// The syntaxes' names, in the order of `SourceSyntax`.
std::span<const std::string_view> source_syntax_names();

/// The syntax of that name (rgbasm, wla, sdas, c, in either case); false
/// for any other.
bool parse_source_syntax(std::string_view name, SourceSyntax& syntax);

/// The name the twins' symbols are made from: the output's file name without
/// its folder and its last extension, each byte that is not an ASCII letter,
/// digit or '_' turned into '_', and '_' put first when that begins with a
/// digit or is empty ("art/2nd-level.m" gives "_2nd_level").
std::string source_stem(const std::string& output_name);

/// A constant that the twins define: `name` is its part after the stem
/// ("WIDTH" gives LEVEL_WIDTH for the output level.m).
struct SourceConstant {
  std::string name;
  uint32_t value = 0;
};

/// One file of source text: its name and everything it holds.
struct SourceTwin {
  std::string name;
  std::string text;
};

/// The file that holds the constants of an output's twins: the output's
/// name without its last extension (its folder kept) plus ".inc" for the
/// assemblers or ".h" for C ("art/level.m" gives "art/level.inc"). Outputs
/// whose names give one such file share it.
std::string source_constants_name(SourceSyntax syntax, const std::string& output_name);

/// False when the output's file name holds a byte that the twins' include
/// lines cannot quote: '"', '\' or a control byte.
bool source_can_include(const std::string& output_name);

/// The constants of the outputs that share one constants file, in the
/// order they were added, each name once.
struct SourceConstantsFile {
  std::string name;                       // from `source_constants_name`
  std::vector<std::string> outputs;       // the outputs' file names, for its first line
  std::vector<SourceConstant> constants;  // full names: LEVEL_MAP_SIZE, LEVEL_WIDTH, ...
};

/// Adds the constants of the output `output_name` of that `kind` and byte
/// count to its constants file among `files` (a new one when it is the
/// first): <STEM>_<KIND>_SIZE, then each of `constants` as <STEM>_<NAME>.
/// A name already there keeps its first value. Returns that file.
SourceConstantsFile& add_source_constants(std::vector<SourceConstantsFile>& files, SourceSyntax syntax,
                                          const std::string& output_name, const std::string& kind, size_t size,
                                          const std::vector<SourceConstant>& constants);

/// The constants file's text: each constant guarded (rgbasm `IF !DEF`,
/// WLA-DX `.IFNDEF`, C `#ifndef`; sdas globals `==`, which may be defined
/// again with the same value), so that it may be included any number of
/// times, by every twin and by the program before them.
SourceTwin make_source_constants(SourceSyntax syntax, const SourceConstantsFile& file);

/// True when `start`, the first bytes of a file, begin as every file of
/// source text of this syntax does: such a file may be replaced by a new
/// one of its name.
bool is_source_text(SourceSyntax syntax, std::string_view start);

/// The twins of one binary output `output_name` of that `kind` (screen, map,
/// attributes, font, ...): one file for an assembler (the output's name plus
/// ".asm" for rgbasm and sdas, ".s" for WLA-DX), two for C (".c", then ".h").
/// The label is <stem>_<kind>; its constants are in the file named by
/// `source_constants_name`, which the twin includes by its file name alone:
/// rgbasm and WLA-DX look for it in the folder they run in and in their -I
/// folders, C beside the twin, sdas beside the file it is given and else as
/// rgbasm does. The rgbasm and WLA-DX twins open no
/// section (they are included inside one); the sdas twin is a module of its
/// own in _CODE with the global label _<stem>_<kind>; the C twin defines the
/// array, its header declares it. The metasprites' twin also holds
/// <stem>_frames after the data: the address of each frame's count byte, a
/// word each (in C a const array of pointers).
std::vector<SourceTwin> make_source_twins(SourceSyntax syntax, const std::string& output_name,
                                          const std::string& kind, std::span<const uint8_t> bytes);
