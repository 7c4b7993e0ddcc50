/*
 * Passes the arguments to run_peltra, with messages on stdout, and returns its status.
 */
#include <cstdio>
#include <string>
#include <vector>

#include "peltra.hpp"

int main(int argc, char** argv) {
  std::vector<std::string> arguments(argv, argv + argc);
  const int status = run_peltra(arguments, stdout);
  std::fflush(stdout);
  return status;
}
