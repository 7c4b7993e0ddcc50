#include "output_file.hpp"

#include <sys/stat.h>
#include <sys/types.h>
#include <fcntl.h>
#if defined(_WIN32)
#include <io.h>
#include <windows.h>
#else
#include <unistd.h>
#endif

#include <atomic>
#include <cerrno>
#include <cstdint>
#include <chrono>
#include <utility>
#if defined(_WIN32)
#include <filesystem>
#include <system_error>
#endif

namespace files {

namespace {

// Links are followed as the system follows them when it opens a name;
// deeper than this is a loop, which opening would refuse too.
constexpr int deepest_link_chain = 40;

#if defined(_WIN32)
namespace fs = std::filesystem;

// The file that `name` leads to through any symbolic links, relative
// targets taken from each link's folder; empty for a loop of links.
std::string follow_links(const std::string& name) {
  fs::path path(name);
  for (int depth = 0; depth <= deepest_link_chain; ++depth) {
    std::error_code error;
    if (!fs::is_symlink(fs::symlink_status(path, error)) || error) return path.string();
    const fs::path target = fs::read_symlink(path, error);
    if (error) return path.string();
    path = target.is_absolute() ? target : path.parent_path() / target;
  }
  return std::string();
}

// The folder part of `path` and its last name.
std::string folder_of(const std::string& path) { return fs::path(path).parent_path().string(); }
std::string own_name_of(const std::string& path) { return fs::path(path).filename().string(); }
std::string joined(const std::string& folder, const std::string& name) { return (fs::path(folder) / name).string(); }
#else
// Here by the system's calls: std::filesystem's library brings streams,
// locales and character conversions into the program, and their pages
// into every run's memory. Names split at their last slash.

// The folder part of `path` with its slash ("" for a name alone), and its
// last name; joined again, they give `path`.
std::string folder_of(const std::string& path) {
  const size_t slash = path.rfind('/');
  return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}
std::string own_name_of(const std::string& path) { return path.substr(folder_of(path).size()); }
std::string joined(const std::string& folder, const std::string& name) { return folder + name; }

// The text of the link `path`, false when it is no link or cannot be read.
bool read_link(const std::string& path, std::string& target) {
  struct stat status;
  if (::lstat(path.c_str(), &status) != 0 || !S_ISLNK(status.st_mode)) return false;
  std::string text(256, '\0');
  for (;;) {
    const ssize_t length = ::readlink(path.c_str(), text.data(), text.size());
    if (length < 0) return false;
    if (size_t(length) < text.size()) {
      text.resize(size_t(length));
      target = std::move(text);
      return true;
    }
    text.resize(2 * text.size());
  }
}

// The file that `name` leads to through any symbolic links, relative
// targets taken from each link's folder; empty for a loop of links.
std::string follow_links(const std::string& name) {
  std::string path = name;
  for (int depth = 0; depth <= deepest_link_chain; ++depth) {
    std::string target;
    if (!read_link(path, target)) return path;
    path = !target.empty() && target[0] == '/' ? target : folder_of(path) + target;
  }
  return std::string();
}
#endif

// The longest name of a file that the common file systems take, in bytes.
constexpr size_t longest_file_name = 255;

// The first `limit` bytes of `name` at most, cut before a character of
// UTF-8 rather than inside one.
std::string cut_name(const std::string& name, size_t limit) {
  if (name.size() <= limit) return name;
  size_t end = limit;
  while (end > 0 && (static_cast<unsigned char>(name[end]) & 0xC0) == 0x80) --end;
  return name.substr(0, end);
}

// The file that an output replaces, as it was looked at before its
// temporary file is made.
struct Replaced {
  bool exists = false;
  unsigned permissions = 0;  // its 0777 bits, when it exists
};

// A temporary name beside `target`: its folder, a dot, its own name and a
// suffix that no other run picks (the process id and a counter, tried
// until one is free). Its own name is cut as far as it must be for the
// whole to stay a name that the file system takes. The file is created
// here, empty, by this run alone.
std::FILE* create_beside(const std::string& target, std::string& temporary, const Replaced& replaced) {
  const std::string folder = folder_of(target);
  const std::string own_name = own_name_of(target);
#if defined(_WIN32)
  (void)replaced;  // the permissions are the system's own there
#endif
  static std::atomic<unsigned> counter{0};
#if defined(_WIN32)
  const unsigned long process = GetCurrentProcessId();
#else
  const unsigned long process = static_cast<unsigned long>(getpid());
#endif
  const auto clock = static_cast<unsigned long>(std::chrono::steady_clock::now().time_since_epoch().count());
  for (int attempt = 0; attempt < 100; ++attempt) {
    char suffix[48];
    const int suffix_length =
        std::snprintf(suffix, sizeof suffix, "%lx-%lx-%x.tmp", process, clock & 0xFFFFFF, counter++);
    // The two dots and the suffix first; the borrowed name gets the rest.
    const size_t room = longest_file_name - 2 - size_t(suffix_length);
    const std::string name = '.' + cut_name(own_name, room) + '.' + suffix;
    temporary = joined(folder, name);
#if defined(_WIN32)
    const int fd = _open(temporary.c_str(), _O_WRONLY | _O_CREAT | _O_EXCL | _O_BINARY, _S_IREAD | _S_IWRITE);
    if (fd >= 0) {
      if (std::FILE* file = _fdopen(fd, "wb")) return file;
      _close(fd);
      std::remove(temporary.c_str());
      break;
    }
#else
    const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd >= 0) {
      // The file gets the permissions of the one it replaces, or what a
      // new file gets under the user's umask. The setuid, setgid and
      // sticky bits are not passed on: a new file's bytes are not the
      // program that was trusted with them.
      mode_t mode;
      if (replaced.exists) {
        mode = mode_t(replaced.permissions);
      } else {
        const mode_t mask = ::umask(0);
        ::umask(mask);
        mode = 0666 & ~mask;
      }
      (void)::fchmod(fd, mode);
      if (std::FILE* file = ::fdopen(fd, "wb")) return file;
      ::close(fd);
      std::remove(temporary.c_str());
      break;
    }
#endif
    if (errno != EEXIST) break;
  }
  temporary.clear();
  return nullptr;
}

// What is at an output's name: nothing (or nothing that can be looked
// at) or a regular file is replaced; a folder is refused; anything else is
// written directly. `found_at` also tells what a file there has to pass on.
enum class Found { nothing_or_file, folder, other };
#if defined(_WIN32)
Found found_at(const std::string& name, Replaced&) {
  std::error_code error;
  const fs::file_status status = fs::status(fs::path(name), error);
  if (!fs::exists(status) || fs::is_regular_file(status)) return Found::nothing_or_file;
  return fs::is_directory(status) ? Found::folder : Found::other;
}
#else
Found found_of(const struct stat& status) {
  if (S_ISREG(status.st_mode)) return Found::nothing_or_file;
  return S_ISDIR(status.st_mode) ? Found::folder : Found::other;
}

// The one look at a name: its kind, and the permissions a file there has.
Replaced replaced_by(bool exists, const struct stat& status) {
  return Replaced{exists, exists ? unsigned(status.st_mode & 0777) : 0u};
}

Found found_at(const std::string& name, Replaced& replaced) {
  struct stat status;
  const bool exists = ::stat(name.c_str(), &status) == 0;
  replaced = replaced_by(exists, status);
  return exists ? found_of(status) : Found::nothing_or_file;
}

// Whether the file that `named` describes is the one the messages go to:
// an output there would get its bytes among the messages, or lose them.
// The null device (a character device that is no terminal) swallows both
// alike, and is written.
bool is_messages_file(std::FILE* messages, const struct stat& named) {
  struct stat open_status;
  if (!messages || ::fstat(fileno(messages), &open_status) != 0) return false;
  return open_status.st_dev == named.st_dev && open_status.st_ino == named.st_ino &&
         (!S_ISCHR(open_status.st_mode) || ::isatty(fileno(messages)));
}
#endif

bool rename_over(const std::string& from, const std::string& to) {
#if defined(_WIN32)
  return MoveFileExA(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING) != 0;
#else
  return std::rename(from.c_str(), to.c_str()) == 0;
#endif
}

}  // namespace

OutputStatus OutputFile::open(const std::string& name, std::FILE* messages) {
  discard();
  // A folder is refused; a device or a FIFO is written directly, as it has
  // no file to replace; a file, or nothing yet, is replaced through a
  // temporary file beside it.
  const auto open_at = [&](Found found, const Replaced& replaced) {
    if (found == Found::folder) return OutputStatus::failed;
    stream_ = found == Found::other ? std::fopen(target_.c_str(), "wb") : create_beside(target_, temporary_, replaced);
    return stream_ ? OutputStatus::opened : OutputStatus::failed;
  };
#if defined(_WIN32)
  if (messages && names_stream(name, messages)) return OutputStatus::is_messages;
#else
  // Most names lead to a file or to nothing yet, not through a link: one
  // look at the name then tells what each step asks (whether it is the
  // messages' file, the kind of file, the permissions to keep).
  struct stat named;
  const bool exists = ::lstat(name.c_str(), &named) == 0;
  if (exists ? !S_ISLNK(named.st_mode) : errno == ENOENT) {
    if (exists && is_messages_file(messages, named)) return OutputStatus::is_messages;
    target_ = name;
    return open_at(exists ? found_of(named) : Found::nothing_or_file, replaced_by(exists, named));
  }
  struct stat status;
  if (::stat(name.c_str(), &status) == 0 && is_messages_file(messages, status)) return OutputStatus::is_messages;
#endif
  target_ = follow_links(name);
  if (target_.empty()) return OutputStatus::failed;
  Replaced replaced;
  const Found found = found_at(target_, replaced);
  return open_at(found, replaced);
}

void set_aside(std::FILE* file, uint64_t bytes) {
#if defined(__linux__)
  // The file's length stays what is written; a file system that cannot set
  // room aside just allocates as it goes.
  if (bytes > 0 && bytes <= uint64_t(INT64_MAX)) (void)::fallocate(fileno(file), FALLOC_FL_KEEP_SIZE, 0, off_t(bytes));
#else
  (void)file;
  (void)bytes;
#endif
}

void OutputFile::reserve(uint64_t bytes) {
  // A failed attempt may still have set some room aside: it is given back
  // all the same.
  if (!stream_ || temporary_.empty() || bytes == 0) return;
  set_aside(stream_, bytes);
  reserved_ = true;
}

bool OutputFile::commit() {
  if (!stream_) return false;
  bool written = std::fflush(stream_) == 0 && !std::ferror(stream_);
#if defined(__linux__)
  // Cutting a file to its own length gives back the room set aside past it.
  struct stat status;
  if (written && reserved_)
    written = ::fstat(fileno(stream_), &status) == 0 && ::ftruncate(fileno(stream_), status.st_size) == 0;
  reserved_ = false;
#endif
  const bool closed = std::fclose(stream_) == 0;
  stream_ = nullptr;
  if (temporary_.empty()) return written && closed;
  const bool renamed = written && closed && rename_over(temporary_, target_);
  if (!renamed) std::remove(temporary_.c_str());
  temporary_.clear();
  return renamed;
}

void OutputFile::discard() {
  reserved_ = false;
  if (stream_) std::fclose(stream_);
  stream_ = nullptr;
  if (!temporary_.empty()) std::remove(temporary_.c_str());
  temporary_.clear();
}

bool names_stream(const std::string& name, std::FILE* stream) {
#if defined(_WIN32)
  const HANDLE open_handle = reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(stream)));
  BY_HANDLE_FILE_INFORMATION open_info, named_info;
  if (open_handle == INVALID_HANDLE_VALUE || !GetFileInformationByHandle(open_handle, &open_info)) return false;
  const HANDLE named = CreateFileA(name.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                   OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (named == INVALID_HANDLE_VALUE) return false;
  const bool got = GetFileInformationByHandle(named, &named_info) != 0;
  CloseHandle(named);
  return got && open_info.dwVolumeSerialNumber == named_info.dwVolumeSerialNumber &&
         open_info.nFileIndexHigh == named_info.nFileIndexHigh && open_info.nFileIndexLow == named_info.nFileIndexLow;
#else
  struct stat open_status, named_status;
  if (::fstat(fileno(stream), &open_status) != 0 || ::stat(name.c_str(), &named_status) != 0) return false;
  return open_status.st_dev == named_status.st_dev && open_status.st_ino == named_status.st_ino;
#endif
}

std::FILE* open_input(const std::string& name) {
  if (is_standard_input(name)) {
#if defined(_WIN32)
    _setmode(_fileno(stdin), _O_BINARY);
#endif
    return stdin;
  }
  return std::fopen(name.c_str(), "rb");
}

void close_input(std::FILE* file) {
  if (file && file != stdin) std::fclose(file);
}

}  // namespace files
