// Assembler and C source twins of a binary output: the same bytes under a
// label, with their size and the picture's constants, for rgbasm, WLA-DX,
// sdcc's assembler and C. Pure text; the caller writes the files.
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

/// The twins of one binary output `output_name` of that `kind` (screen, map,
/// attributes, font, ...): one file for an assembler (the output's name plus
/// ".asm" for rgbasm and sdas, ".s" for WLA-DX), two for C (".c", then ".h").
/// The label is <stem>_<kind>; the constants are <STEM>_<KIND>_SIZE, the
/// byte count, then each of `constants` as <STEM>_<NAME>, every one guarded
/// so that the twins of two outputs of one picture go into one program.
/// The rgbasm and WLA-DX twins open no section (they are included inside
/// one); the sdas twin is a module of its own in _CODE with the global label
/// _<stem>_<kind>; the C twin defines the array, its header declares it.
std::vector<SourceTwin> make_source_twins(SourceSyntax syntax, const std::string& output_name,
                                          const std::string& kind, std::span<const uint8_t> bytes,
                                          const std::vector<SourceConstant>& constants);
