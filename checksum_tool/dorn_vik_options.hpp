// dorn_vik's long options: one table of every option and the value it
// takes, read wherever they stand among the file names. An option or a
// listed value that is not known is refused, naming the nearest known one.
#pragma once

#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "header_fields.hpp"

inline constexpr const char* usage_line = "dorn_vik <infile> [<outfile>]\n";

/// What the command line asks for besides the report and the copy.
struct DornVikOptions {
  bool fix_header = false;  // the copy gets the header checksum at 0x14D
  bool check = false;       // report only; the status tells whether the header has problems
  HeaderFields fields;      // the header's fields, the logo, padding, writing over the input
};

enum class OptionRead {
  read,
  refused,  // reported
  unknown,  // reported as an unknown option; the usage line follows it
};

/// Reads one argument that begins with "--" into `options`; an unknown
/// option, or a value that cannot be written, is reported on `messages`.
OptionRead read_option(const std::string& argument, DornVikOptions& options, std::FILE* messages);

/// Reads every argument that begins with "--", wherever it stands, and
/// checks the options against each other; the other arguments are the
/// names, in their order. False (reported, the usage line after an unknown
/// option) at the first refusal.
bool read_command_line(const std::vector<std::string>& arguments, DornVikOptions& options,
                       std::vector<std::string>& names, std::FILE* messages);

/// Of `known`, the word nearest to `typed` when it is near enough to be
/// what was meant and no other word is as near (a tie is a guess); empty
/// when there is none.
std::string_view nearest_known(std::string_view typed, const std::vector<std::string_view>& known);
