#include <cstdio>
#include <string>
#include <vector>

#include "dorn_vik.hpp"

int main(int argc, char** argv) {
  std::vector<std::string> arguments(argv, argv + argc);
  const int status = run_dorn_vik(arguments, stdout);
  std::fflush(stdout);
  return status;
}
