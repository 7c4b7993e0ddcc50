/*
 * Hands the command line to run_orvaq and returns its status, flushing stdout first.
 */
#include <cstdio>
#include <string>
#include <vector>

#include "orvaq.hpp"

int main(int argc, char** argv) {
  std::vector<std::string> arguments(argv, argv + argc);
  const int status = run_orvaq(arguments, stdout);
  std::fflush(stdout);
  return status;
}
