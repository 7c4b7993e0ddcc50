// Writes the source twins of a binary file, for the tests that hand them to
// the assemblers and compilers:
//   source_twins_tool rgbasm|wla|sdas|c OUTPUT_NAME KIND BINARY [NAME=VALUE...]
// OUTPUT_NAME is the binary output's name that the twins are named and
// labelled from; each twin is written under its own name.
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "source_output.hpp"

int main(int argc, char** argv) {
  SourceSyntax syntax{};
  if (argc < 5 || !parse_source_syntax(argv[1], syntax)) {
    std::fprintf(stderr, "usage: source_twins_tool rgbasm|wla|sdas|c OUTPUT_NAME KIND BINARY [NAME=VALUE...]\n");
    return 2;
  }
  std::ifstream in(argv[4], std::ios::binary);
  if (!in) {
    std::fprintf(stderr, "cannot read %s\n", argv[4]);
    return 1;
  }
  const std::vector<uint8_t> bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  std::vector<SourceConstant> constants;
  for (int k = 5; k < argc; ++k) {
    const std::string pair = argv[k];
    const size_t equals = pair.find('=');
    if (equals == std::string::npos) {
      std::fprintf(stderr, "not NAME=VALUE: %s\n", argv[k]);
      return 2;
    }
    constants.push_back({pair.substr(0, equals), uint32_t(std::strtoul(pair.c_str() + equals + 1, nullptr, 0))});
  }
  for (const SourceTwin& twin : make_source_twins(syntax, argv[2], argv[3], bytes, constants)) {
    std::ofstream out(twin.name, std::ios::binary);
    out << twin.text;
    if (!out.flush()) {
      std::fprintf(stderr, "cannot write %s\n", twin.name.c_str());
      return 1;
    }
  }
  return 0;
}
