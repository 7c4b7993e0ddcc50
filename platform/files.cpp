#include "files.hpp"

#include <filesystem>
#include <system_error>

namespace files {

bool same_file(const std::string& a, const std::string& b) {
  std::error_code error;
  bool same = std::filesystem::equivalent(std::filesystem::path(a), std::filesystem::path(b), error);
  return !error && same;
}

#if defined(_WIN32)
static int seek(std::FILE* f, int64_t offset, int whence) { return _fseeki64(f, offset, whence); }
int64_t tell(std::FILE* f) { return _ftelli64(f); }
#else
static int seek(std::FILE* f, int64_t offset, int whence) { return std::fseek(f, long(offset), whence); }
int64_t tell(std::FILE* f) { return std::ftell(f); }
#endif

bool seek_to(std::FILE* f, int64_t position) { return seek(f, position, SEEK_SET) == 0; }
bool seek_forward(std::FILE* f, int64_t count) { return seek(f, count, SEEK_CUR) == 0; }

int64_t size_of(std::FILE* f) {
  int64_t here = tell(f);
  if (here < 0 || seek(f, 0, SEEK_END) != 0) return -1;
  int64_t size = tell(f);
  seek(f, here, SEEK_SET);
  return size;
}

}  // namespace files
