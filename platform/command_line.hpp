// What every tool's command line has in common: --help and --version as the
// only argument, running out of memory reported as a message, and a run
// whose messages could not be written ending with status 1.
#pragma once

#include <csignal>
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

/// True when --help is the only argument: for a tool whose help lines are
/// put together at run time, so that it builds them only then.
inline bool asks_for_help(const std::vector<std::string>& arguments) {
  return arguments.size() == 2 && arguments[1] == "--help";
}

/// Answers --help (the usage line and the help lines) or --version (name
/// and version) when it is the only argument; false for any other command
/// line, so a file of that name stays reachable as ./--help.
inline bool answer_help_or_version(const Tool& tool, const std::vector<std::string>& arguments,
                                   std::FILE* messages) {
  if (arguments.size() != 2) return false;
  if (asks_for_help(arguments)) {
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

/// Set up before a run: a reader of the messages that goes away (a closed
/// pipe) makes the writes fail, to be told by `finish`, rather than ending
/// the program at once.
inline void start_program() {
#if defined(SIGPIPE)
  std::signal(SIGPIPE, SIG_IGN);
#endif
}

/// Hands the messages to their file and gives the run's exit status: 1 when
/// any message could not be written (a full disk, a closed pipe), since a
/// build must not take a run whose errors went unseen for a success.
inline int finish(int status, std::FILE* messages) {
  const bool delivered = std::fflush(messages) == 0 && !std::ferror(messages);
  return delivered ? status : 1;
}

}  // namespace command_line
