// Writes the source twins of binary files, and the constants files they
// include, for the tests that hand them to the assemblers and compilers:
//   source_twins_tool rgbasm|wla|sdas|c OUTPUT_NAME KIND BINARY [NAME=VALUE...] [+ OUTPUT_NAME KIND BINARY ...]
// OUTPUT_NAME is the binary output's name that the twins are named and
// labelled from; each twin is written under its own name, and each
// constants file once, after every output, with the constants of all of
// its outputs.
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "source_output.hpp"

namespace {

bool write_text(const SourceTwin& twin) {
  std::ofstream out(twin.name, std::ios::binary);
  out << twin.text;
  if (out.flush()) return true;
  std::fprintf(stderr, "cannot write %s\n", twin.name.c_str());
  return false;
}

constexpr char usage[] =
    "usage: source_twins_tool rgbasm|wla|sdas|c OUTPUT_NAME KIND BINARY [NAME=VALUE...] [+ OUTPUT_NAME ...]\n";

}  // namespace

int main(int argc, char** argv) {
  SourceSyntax syntax{};
  if (argc < 5 || !parse_source_syntax(argv[1], syntax)) {
    std::fputs(usage, stderr);
    return 2;
  }
  std::vector<SourceConstantsFile> files;
  for (int k = 2; k < argc;) {
    if (argc - k < 3) {
      std::fputs(usage, stderr);
      return 2;
    }
    const std::string output = argv[k], kind = argv[k + 1];
    std::ifstream in(argv[k + 2], std::ios::binary);
    if (!in) {
      std::fprintf(stderr, "cannot read %s\n", argv[k + 2]);
      return 1;
    }
    const std::vector<uint8_t> bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    std::vector<SourceConstant> constants;
    for (k += 3; k < argc && std::string(argv[k]) != "+"; ++k) {
      const std::string pair = argv[k];
      const size_t equals = pair.find('=');
      if (equals == std::string::npos) {
        std::fprintf(stderr, "not NAME=VALUE: %s\n", argv[k]);
        return 2;
      }
      constants.push_back({pair.substr(0, equals), uint32_t(std::strtoul(pair.c_str() + equals + 1, nullptr, 0))});
    }
    if (k < argc) ++k;  // the '+' before the next output
    add_source_constants(files, syntax, output, kind, bytes.size(), constants);
    for (const SourceTwin& twin : make_source_twins(syntax, output, kind, bytes))
      if (!write_text(twin)) return 1;
  }
  for (const SourceConstantsFile& file : files)
    if (!write_text(make_source_constants(syntax, file))) return 1;
  return 0;
}
