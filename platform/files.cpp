#include "files.hpp"

#include <sys/stat.h>

#include <algorithm>
#include <cstdint>
#if defined(_WIN32)
#include <filesystem>
#include <system_error>
#endif

namespace files {

#if defined(_WIN32)
bool same_file(const std::string& a, const std::string& b) {
  std::error_code error;
  bool same = std::filesystem::equivalent(std::filesystem::path(a), std::filesystem::path(b), error);
  return !error && same;
}

bool names_special_file(const std::string& name) {
  std::error_code error;
  const std::filesystem::file_status status = std::filesystem::status(std::filesystem::path(name), error);
  return !error && std::filesystem::exists(status) && !std::filesystem::is_regular_file(status) &&
         !std::filesystem::is_directory(status);
}
#else
// Elsewhere stat says the same without std::filesystem, whose library
// brings streams, locales and character conversions into every program
// (and their pages into every run's memory).
namespace {
bool is_file_or_folder(const struct stat& status) { return S_ISREG(status.st_mode) || S_ISDIR(status.st_mode); }
}  // namespace

bool same_file(const std::string& a, const std::string& b) {
  struct stat first, second;
  if (::stat(a.c_str(), &first) != 0 || ::stat(b.c_str(), &second) != 0) return false;
  // A FIFO or a device is no file to compare, as std::filesystem has it.
  if (!is_file_or_folder(first) || !is_file_or_folder(second)) return false;
  return first.st_dev == second.st_dev && first.st_ino == second.st_ino;
}

bool names_special_file(const std::string& name) {
  struct stat status;
  return ::stat(name.c_str(), &status) == 0 && !is_file_or_folder(status);
}
#endif

int64_t regular_file_size(std::FILE* file) {
#if defined(_WIN32)
  struct _stat64 status;
  const int fd = _fileno(file);
  if (fd < 0 || _fstat64(fd, &status) != 0 || (status.st_mode & _S_IFMT) != _S_IFREG) return -1;
#else
  struct stat status;
  const int fd = fileno(file);
  if (fd < 0 || fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) return -1;
#endif
  return int64_t(status.st_size);
}

bool is_separator(char c) {
#if defined(_WIN32)
  return c == '/' || c == '\\' || c == ':';
#else
  return c == '/';
#endif
}

size_t file_name_start(std::string_view path) {
  size_t start = path.size();
  while (start > 0 && !is_separator(path[start - 1])) --start;
  return start;
}

ReadStatus read_to_end(std::FILE* file, std::vector<uint8_t>& bytes, size_t limit) {
  // A regular file tells its size, so it is read into one buffer of that
  // size (and one byte more, to see its end); a pipe's buffer grows.
  const int64_t size = regular_file_size(file);
  if (size > 0) bytes.reserve(bytes.size() + size_t(std::min<uint64_t>(uint64_t(size), limit)) + 1);
  for (;;) {
    if (bytes.size() == bytes.capacity()) bytes.reserve(std::max<size_t>(2 * bytes.capacity(), 1 << 16));
    // One byte past the limit shows whether the stream holds more.
    const size_t ceiling = limit < SIZE_MAX ? limit + 1 : limit;
    const size_t room = std::min(bytes.capacity(), ceiling) - bytes.size();
    const size_t old_size = bytes.size();
    bytes.resize(old_size + room);
    const size_t got = std::fread(bytes.data() + old_size, 1, room, file);
    bytes.resize(old_size + got);
    if (bytes.size() > limit) return ReadStatus::too_large;
    if (got < room) return std::ferror(file) ? ReadStatus::failed : ReadStatus::complete;
  }
}

}  // namespace files
