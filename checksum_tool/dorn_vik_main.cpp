/*
 * Hands the arguments, program name first, to run_dorn_vik and its status to command_line::finish.
 */
#include <cstdio>
#include <string>
#include <vector>

#include "command_line.hpp"
#include "dorn_vik.hpp"

int main(int argc, char** argv) {
  command_line::start_program();
  std::vector<std::string> arguments(argv, argv + argc);
  return command_line::finish(run_dorn_vik(arguments, stdout), stdout);
}
