// Runs a fuzz target over files and folders of inputs, without the fuzzer:
// the regression cases and seeds are replayed this way in the test suite.
// A check that fails stops the program (abort, or a sanitizer's report), so
// each input is named before it runs, and reaching the end means that every
// input replayed passed. The status is 1 when nothing was given, a name does
// not exist, a folder holds no input or an input cannot be read.
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <system_error>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

namespace {

struct Tally {
  int replayed = 0;
  int unreadable = 0;
};

void replay(const std::filesystem::path& path, Tally& tally) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    std::printf("%s: cannot be read\n", path.string().c_str());
    ++tally.unreadable;
    return;
  }
  const std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::printf("replaying %s (%zu bytes)\n", path.string().c_str(), bytes.size());
  std::fflush(stdout);
  LLVMFuzzerTestOneInput(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
  ++tally.replayed;
}

// Replays every regular file under `folder`; false when it holds none or
// cannot be walked.
bool replay_folder(const std::filesystem::path& folder, Tally& tally) {
  const int before = tally.replayed + tally.unreadable;
  std::error_code error;
  std::filesystem::recursive_directory_iterator entry(folder, error), end;
  for (; !error && entry != end; entry.increment(error))
    if (entry->is_regular_file()) replay(entry->path(), tally);
  if (error) {
    std::printf("%s: cannot be walked: %s\n", folder.string().c_str(), error.message().c_str());
    return false;
  }
  if (tally.replayed + tally.unreadable == before) {
    std::printf("%s: holds no input\n", folder.string().c_str());
    return false;
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::printf("usage: %s <file or folder>...\n", argv[0]);
    return 1;
  }
  Tally tally;
  bool complete = true;
  for (int i = 1; i < argc; ++i) {
    const std::filesystem::path path(argv[i]);
    std::error_code error;
    if (std::filesystem::is_directory(path, error)) {
      complete = replay_folder(path, tally) && complete;
    } else if (std::filesystem::exists(path, error)) {
      replay(path, tally);
    } else {
      std::printf("%s: no such file or folder\n", argv[i]);
      complete = false;
    }
  }
  if (tally.replayed > 0) std::printf("%d inputs replayed, every check held", tally.replayed);
  else std::printf("no input replayed");
  if (tally.unreadable > 0) std::printf("; %d could not be read", tally.unreadable);
  std::printf("\n");
  return complete && tally.unreadable == 0 ? 0 : 1;
}
