// What every tool's command line has in common: --help and --version as the
// only argument, and running out of memory reported as a message.
#pragma once

#include <cstdio>
#include <new>
#include <string>
#include <vector>

namespace command_line {

struct Tool {
  const char* name;
  const char* usage;  // the usage line, with its line break
  const char* help;   // a line for each file and option
};

/// Answers --help (the usage line and the help lines) or --version (name
/// and version) when it is the only argument; false for any other command
/// line, so a file of that name stays reachable as ./--help.
inline bool answer_help_or_version(const Tool& tool, const std::vector<std::string>& arguments,
                                   std::FILE* messages) {
  if (arguments.size() != 2) return false;
  if (arguments[1] == "--help") {
    std::fputs(tool.usage, messages);
    std::fputs(tool.help, messages);
    return true;
  }
  if (arguments[1] == "--version") {
    std::fprintf(messages, "%s %s\n", tool.name, GBTOOLS_VERSION);
    return true;
  }
  return false;
}

/// Runs `body` and returns its status; memory that runs out anywhere in it
/// ends the run with a message and status 1 instead of an abort.
template <class Body>
int reporting_memory(std::FILE* messages, Body body) {
  try {
    return body();
  } catch (const std::bad_alloc&) {
    std::fprintf(messages, "not enough memory !\n");
    return 1;
  }
}

}  // namespace command_line
