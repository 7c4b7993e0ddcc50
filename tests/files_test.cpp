#include "files.hpp"
#include "output_file.hpp"

#include <gtest/gtest.h>
#if !defined(_WIN32)
#include <sys/resource.h>
#include <sys/stat.h>
#endif

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

std::FILE* file_holding(const Bytes& bytes) {
  std::FILE* f = std::tmpfile();
  if (!bytes.empty()) std::fwrite(bytes.data(), 1, bytes.size(), f);
  std::rewind(f);
  return f;
}

Bytes counting(size_t n) {
  Bytes bytes(n);
  for (size_t k = 0; k < n; ++k) bytes[k] = uint8_t(k * 5 + 1);
  return bytes;
}

// A regular file and a stream that cannot tell its size are read alike, to
// the last byte, and the limit keeps the one byte more that shows the rest.
TEST(Files, ReadToEndOfFileAndOfStream) {
  for (size_t size : {size_t(0), size_t(1), size_t(13), size_t(14), size_t(65536), size_t(200001)}) {
    const Bytes bytes = counting(size);
    std::FILE* regular = file_holding(bytes);
    EXPECT_EQ(files::regular_file_size(regular), int64_t(size));
    Bytes from_file;
    EXPECT_EQ(files::read_to_end(regular, from_file, SIZE_MAX), files::ReadStatus::complete);
    EXPECT_EQ(from_file, bytes) << size;
    std::fclose(regular);

    Bytes copy = bytes;
    static uint8_t nothing = 0;
    std::FILE* stream = size ? fmemopen(copy.data(), size, "rb") : fmemopen(&nothing, 0, "rb");
    EXPECT_EQ(files::regular_file_size(stream), -1);
    Bytes head;
    const files::ReadStatus status = files::read_to_end(stream, head, 13);
    EXPECT_EQ(status, size > 13 ? files::ReadStatus::too_large : files::ReadStatus::complete) << size;
    EXPECT_EQ(head.size(), std::min<size_t>(size, 14)) << size;
    EXPECT_EQ(files::read_to_end(stream, head, SIZE_MAX), files::ReadStatus::complete);
    EXPECT_EQ(head, bytes) << size;
    std::fclose(stream);
  }
}

TEST(Files, FolderFailsToRead) {
  std::FILE* folder = std::fopen(testing::TempDir().c_str(), "rb");
  ASSERT_TRUE(folder);  // a folder opens on POSIX systems
  EXPECT_EQ(files::regular_file_size(folder), -1);
  Bytes bytes;
  EXPECT_EQ(files::read_to_end(folder, bytes, SIZE_MAX), files::ReadStatus::failed);
  std::fclose(folder);
}

TEST(Files, FileNameStartsAfterTheLastSeparator) {
  EXPECT_EQ(files::file_name_start("my.assets/title"), 10u);
  EXPECT_EQ(files::file_name_start("title"), 0u);
  EXPECT_EQ(files::file_name_start("a/b/"), 4u);
#if defined(_WIN32)
  EXPECT_EQ(files::file_name_start("C:pic"), 2u);
  EXPECT_EQ(files::file_name_start("a.b\\pic"), 4u);
#else
  EXPECT_EQ(files::file_name_start("a.b\\pic"), 0u);
#endif
}

Bytes contents_of(const std::string& name) {
  Bytes bytes;
  std::FILE* f = std::fopen(name.c_str(), "rb");
  if (!f) return bytes;
  files::read_to_end(f, bytes, SIZE_MAX);
  std::fclose(f);
  return bytes;
}

// The files in `folder`, by name.
std::vector<std::string> names_in(const std::string& folder) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

void put(const std::string& name, const Bytes& bytes) {
  std::FILE* f = std::fopen(name.c_str(), "wb");
  ASSERT_TRUE(f) << name;
  if (!bytes.empty()) std::fwrite(bytes.data(), 1, bytes.size(), f);
  std::fclose(f);
}

// A folder of its own for each test, emptied first.
std::string fresh_folder(const char* name) {
  const std::string folder = testing::TempDir() + "/" + name;
  std::filesystem::remove_all(folder);
  std::filesystem::create_directories(folder);
  return folder;
}

// Until it is committed the name keeps its old bytes; committed, it holds
// exactly the new ones; discarded, the old ones; and no temporary file is
// left either way.
TEST(OutputFile, AppearsWholeOrNotAtAll) {
  const std::string folder = fresh_folder("output_whole");
  const std::string name = folder + "/out.bin";
  const Bytes old_bytes = counting(7000);
  for (size_t size : {size_t(0), size_t(3), size_t(7000), size_t(70000)}) {
    for (bool keep : {false, true}) {
      put(name, old_bytes);
      const Bytes bytes(size, uint8_t(size + 1));
      files::OutputFile output;
      ASSERT_EQ(output.open(name, nullptr), files::OutputStatus::opened);
      EXPECT_TRUE(output.replaces_file());
      if (size) {
        ASSERT_EQ(std::fwrite(bytes.data(), 1, size, output.stream()), size);
      }
      std::fflush(output.stream());
      EXPECT_EQ(contents_of(name), old_bytes) << size;
      if (keep) {
        EXPECT_TRUE(output.commit()) << size;
        EXPECT_EQ(contents_of(name), bytes) << size;
      } else {
        output.discard();
        EXPECT_EQ(contents_of(name), old_bytes) << size;
      }
      EXPECT_EQ(names_in(folder), std::vector<std::string>{"out.bin"}) << size << " " << keep;
    }
  }
}

// Names as long as a file system takes: the temporary name beside them
// stays within 255 bytes, so each is written whole and nothing is left.
TEST(OutputFile, LongestNamesAreWritten) {
  const std::string folder = fresh_folder("output_long_names");
  for (const size_t length : {size_t(237), size_t(254), size_t(255)}) {
    const std::string own_name(length, 'n');
    const Bytes bytes = counting(length);
    files::OutputFile output;
    ASSERT_EQ(output.open(folder + "/" + own_name, nullptr), files::OutputStatus::opened) << length;
    ASSERT_EQ(std::fwrite(bytes.data(), 1, bytes.size(), output.stream()), bytes.size());
    ASSERT_TRUE(output.commit()) << length;
    EXPECT_EQ(contents_of(folder + "/" + own_name), bytes) << length;
    EXPECT_EQ(names_in(folder), std::vector<std::string>{own_name}) << length;
    std::filesystem::remove(folder + "/" + own_name);
  }
}

#if !defined(_WIN32)
// A FIFO, a device or a link to one is told by its name without being
// opened (opening a FIFO with no writer would wait); a regular file, a
// folder and a missing name are not such files.
TEST(Files, SpecialFilesAreToldByName) {
  const std::string folder = fresh_folder("special_files");
  put(folder + "/file.bin", counting(3));
  ASSERT_EQ(mkfifo((folder + "/fifo").c_str(), 0600), 0);
  std::filesystem::create_symlink("fifo", folder + "/fifo_link");
  std::filesystem::create_symlink("file.bin", folder + "/file_link");
  const struct {
    std::string name;
    bool special;
  } cases[] = {
      {folder + "/fifo", true},        {folder + "/fifo_link", true}, {"/dev/null", true},
      {folder + "/file.bin", false},   {folder + "/file_link", false}, {folder, false},
      {folder + "/absent", false},     {folder + "/absent/deeper", false},
  };
  for (const auto& c : cases) EXPECT_EQ(files::names_special_file(c.name), c.special) << c.name;
}

// Two names are the same file when both lead to one regular file or
// folder: the same name, another path, a link. A FIFO or a device is no
// file to compare, even with itself; a missing name is the same as nothing.
TEST(Files, SameFileByWhatTheNamesLeadTo) {
  const std::string folder = fresh_folder("same_files");
  std::filesystem::create_directories(folder + "/sub");
  put(folder + "/file.bin", counting(3));
  put(folder + "/other.bin", counting(3));
  ASSERT_EQ(mkfifo((folder + "/fifo").c_str(), 0600), 0);
  std::filesystem::create_symlink("file.bin", folder + "/file_link");
  std::filesystem::create_symlink("/dev/null", folder + "/null_link");
  const struct {
    std::string a, b;
    bool same;
  } cases[] = {
      {folder + "/file.bin", folder + "/file.bin", true},
      {folder + "/file.bin", folder + "/sub/../file.bin", true},
      {folder + "/file.bin", folder + "//file.bin", true},
      {folder + "/file_link", folder + "/file.bin", true},
      {folder + "/sub", folder + "/sub/", true},
      {folder + "/file.bin", folder + "/other.bin", false},
      {folder + "/file.bin", folder + "/absent", false},
      {folder + "/absent", folder + "/absent", false},
      {folder + "/file.bin/deeper", folder + "/file.bin", false},
      {folder + "/fifo", folder + "/fifo", false},
      {"/dev/null", folder + "/null_link", false},
      {"/dev/null", folder + "/file.bin", false},
  };
  for (const auto& c : cases) EXPECT_EQ(files::same_file(c.a, c.b), c.same) << c.a << " and " << c.b;
}

// Room set aside and not written is given back: the file holds what was
// written and takes no more blocks than that needs. Writing past the room
// set aside is fine.
TEST(OutputFile, RoomSetAsideIsGivenBack) {
  const std::string folder = fresh_folder("output_reserve");
  const std::string name = folder + "/out.bin";
  for (const auto& [reserved, size] : {std::pair<uint64_t, size_t>{64 << 20, 5000}, {1000, 300000}, {300000, 300000}}) {
    const Bytes bytes = counting(size);
    files::OutputFile output;
    ASSERT_EQ(output.open(name, nullptr), files::OutputStatus::opened);
    output.reserve(reserved);
    ASSERT_EQ(std::fwrite(bytes.data(), 1, size, output.stream()), size);
    ASSERT_TRUE(output.commit());
    EXPECT_EQ(contents_of(name), bytes) << reserved;
    struct stat status;
    ASSERT_EQ(stat(name.c_str(), &status), 0);
    EXPECT_LT(uint64_t(status.st_blocks) * 512, uint64_t(size) + (1 << 20)) << reserved;
  }
}
#endif

// An output that is never committed (a run that returns early) is removed
// with its object; a file that had the name stays.
TEST(OutputFile, UncommittedOutputIsRemoved) {
  const std::string folder = fresh_folder("output_uncommitted");
  {
    files::OutputFile output;
    ASSERT_EQ(output.open(folder + "/new.bin", nullptr), files::OutputStatus::opened);
    std::fputs("part", output.stream());
  }
  EXPECT_TRUE(names_in(folder).empty());
}

TEST(OutputFile, NamesThatCannotBeWrittenFail) {
  const std::string folder = fresh_folder("output_fails");
  files::OutputFile output;
  EXPECT_EQ(output.open(folder + "/no such folder/out.bin", nullptr), files::OutputStatus::failed);
  EXPECT_EQ(output.open(folder, nullptr), files::OutputStatus::failed);
  EXPECT_FALSE(output.commit());
  EXPECT_TRUE(names_in(folder).empty());
}

#if !defined(_WIN32)
// A write that fails part-way (here at a chosen byte: the process may not
// make files longer than that) fails the commit, and the old file stays
// whole.
TEST(OutputFile, FailedWriteKeepsTheOldFile) {
  const std::string folder = fresh_folder("output_write_fails");
  const std::string name = folder + "/out.bin";
  const Bytes old_bytes = counting(5000);
  put(name, old_bytes);
  std::signal(SIGXFSZ, SIG_IGN);
  struct rlimit saved;
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
  for (size_t limit : {size_t(1), size_t(4096), size_t(65536 + 17)}) {
    struct rlimit small = saved;
    small.rlim_cur = limit;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    files::OutputFile output;
    ASSERT_EQ(output.open(name, nullptr), files::OutputStatus::opened);
    const Bytes bytes(200000, 0x5A);
    std::fwrite(bytes.data(), 1, bytes.size(), output.stream());
    const bool committed = output.commit();
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &saved), 0);
    EXPECT_FALSE(committed) << limit;
    EXPECT_EQ(contents_of(name), old_bytes) << limit;
    EXPECT_EQ(names_in(folder), std::vector<std::string>{"out.bin"}) << limit;
  }
  std::signal(SIGXFSZ, SIG_DFL);
}

// A symbolic link is written through: the file it leads to is replaced and
// the link stays a link; a dangling one makes its target; a loop fails.
TEST(OutputFile, SymbolicLinksAreFollowed) {
  const std::string folder = fresh_folder("output_links");
  std::filesystem::create_directories(folder + "/sub");
  put(folder + "/sub/real.bin", counting(10));
  std::filesystem::create_symlink("sub/real.bin", folder + "/link.bin");
  std::filesystem::create_symlink("link.bin", folder + "/link2.bin");
  std::filesystem::create_symlink("made.bin", folder + "/sub/dangling.bin");
  std::filesystem::create_symlink("loop_b", folder + "/loop_a");
  std::filesystem::create_symlink("loop_a", folder + "/loop_b");
  const struct { const char* name; const char* target; } cases[] = {
      {"/link.bin", "/sub/real.bin"}, {"/link2.bin", "/sub/real.bin"}, {"/sub/dangling.bin", "/sub/made.bin"}};
  for (const auto& c : cases) {
    const Bytes bytes(300, uint8_t(c.name[2]));
    files::OutputFile output;
    ASSERT_EQ(output.open(folder + c.name, nullptr), files::OutputStatus::opened) << c.name;
    std::fwrite(bytes.data(), 1, bytes.size(), output.stream());
    ASSERT_TRUE(output.commit()) << c.name;
    EXPECT_TRUE(std::filesystem::is_symlink(folder + c.name)) << c.name;
    EXPECT_EQ(contents_of(folder + c.target), bytes) << c.name;
  }
  files::OutputFile output;
  EXPECT_EQ(output.open(folder + "/loop_a", nullptr), files::OutputStatus::failed);
  EXPECT_EQ(names_in(folder + "/sub"), (std::vector<std::string>{"dangling.bin", "made.bin", "real.bin"}));
}

// A new file gets what the umask allows; a replaced one keeps its mode.
TEST(OutputFile, PermissionsAreThoseOfAnOrdinaryWrite) {
  const std::string folder = fresh_folder("output_modes");
  const mode_t mask = umask(022);
  files::OutputFile output;
  ASSERT_EQ(output.open(folder + "/new.bin", nullptr), files::OutputStatus::opened);
  ASSERT_TRUE(output.commit());
  struct stat status;
  ASSERT_EQ(stat((folder + "/new.bin").c_str(), &status), 0);
  EXPECT_EQ(status.st_mode & 0777, 0644u);
  ASSERT_EQ(chmod((folder + "/new.bin").c_str(), 0640), 0);
  ASSERT_EQ(output.open(folder + "/new.bin", nullptr), files::OutputStatus::opened);
  ASSERT_TRUE(output.commit());
  ASSERT_EQ(stat((folder + "/new.bin").c_str(), &status), 0);
  EXPECT_EQ(status.st_mode & 0777, 0640u);
  // The setuid, setgid and sticky bits of the file replaced are not passed
  // on; its read, write and run bits are.
  for (const mode_t mode : {04755, 02755, 01755, 06777}) {
    ASSERT_EQ(chmod((folder + "/new.bin").c_str(), mode), 0);
    ASSERT_EQ(output.open(folder + "/new.bin", nullptr), files::OutputStatus::opened);
    ASSERT_TRUE(output.commit());
    ASSERT_EQ(stat((folder + "/new.bin").c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 07777, mode & 0777) << std::oct << mode;
  }
  umask(mask);
}

// A device is written directly; one that is where the messages go is
// refused, but for the null device, which swallows both alike.
TEST(OutputFile, DevicesAndTheMessagesFile) {
  files::OutputFile output;
  ASSERT_EQ(output.open("/dev/null", nullptr), files::OutputStatus::opened);
  EXPECT_FALSE(output.replaces_file());
  std::fputs("gone", output.stream());
  EXPECT_TRUE(output.commit());

  std::FILE* null_messages = std::fopen("/dev/null", "w");
  EXPECT_EQ(output.open("/dev/null", null_messages), files::OutputStatus::opened);
  output.discard();
  std::fclose(null_messages);

  const std::string folder = fresh_folder("output_messages");
  const std::string log = folder + "/log.txt";
  std::FILE* messages = std::fopen(log.c_str(), "w");
  std::filesystem::create_symlink("log.txt", folder + "/log_link.txt");
  for (const std::string& name : {log, folder + "/./log.txt", folder + "/log_link.txt",
                                   "/dev/fd/" + std::to_string(fileno(messages))})
    EXPECT_EQ(output.open(name, messages), files::OutputStatus::is_messages) << name;
  EXPECT_EQ(output.open(folder + "/other.txt", messages), files::OutputStatus::opened);
  output.discard();
  std::fclose(messages);
}
#endif

// "-" is standard input, which closing leaves open.
TEST(OutputFile, StandardInputByName) {
  EXPECT_TRUE(files::is_standard_input("-"));
  EXPECT_FALSE(files::is_standard_input("./-"));
  std::FILE* in = files::open_input("-");
  EXPECT_EQ(in, stdin);
  files::close_input(in);
  EXPECT_NE(fileno(stdin), -1);
}

}  // namespace
