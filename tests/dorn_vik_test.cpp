#include "dorn_vik.hpp"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>
#if !defined(_WIN32)
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#endif

#include "output_file.hpp"
#include "overdump.hpp"
#include "test_kit.hpp"

namespace {

using kit::read_file;
using kit::read_text;
using kit::text_of;

// Opens and reads the named image ("-": standard input) as the program
// does; false (reported) when the file cannot be opened or read.
bool analyse_image(ChecksumRun& run, const std::string& input_name) {
  std::FILE* file = files::open_input(input_name);
  if (!file) {
    std::fprintf(run.messages, "Error opening %s\n", input_name.c_str());
    return false;
  }
  const bool read = read_image(run, file);
  files::close_input(file);
  if (!read) std::fprintf(run.messages, "Error reading %s\n", input_name.c_str());
  return read;
}

TEST(DornVik, BanksForSizeCodes) {
  const int32_t expected[] = {2, 4, 8, 16, 32, 64, 128, 256, 512, 0, 0};
  for (uint8_t code = 0; code <= 10; ++code) EXPECT_EQ(banks_for_size_code(code), expected[code]);
  EXPECT_EQ(banks_for_size_code(31), 0);
  EXPECT_EQ(banks_for_size_code(32), 0);
  EXPECT_EQ(banks_for_size_code(255), 0);
}

class DornVikFiles : public testing::Test {
 protected:
  const kit::TempFolder folder{"dorn_vik_test"};
  const std::filesystem::path dir = folder.path();
  std::string write(const char* name, const std::vector<uint8_t>& bytes) { return folder.write(name, bytes); }
};

TEST_F(DornVikFiles, WorkedExample) {
  std::vector<uint8_t> image(32768, 0xFF);
  image[0x148] = 0;
  auto run = std::make_unique<ChecksumRun>();
  ASSERT_TRUE(analyse_image(*run, write("game.gb", image)));
  EXPECT_FALSE(run->has_header);
  EXPECT_EQ(run->bank_count, 2);
  EXPECT_EQ(run->new_crc, 0x7D03);
  EXPECT_EQ(run->new_complement, 0xB4);
  EXPECT_EQ(run->old_crc, 0xFFFF);
  EXPECT_EQ(run->old_complement, 0xFF);
}

TEST_F(DornVikFiles, MissingFileAndFolderAreReported) {
  auto run = std::make_unique<ChecksumRun>();
  std::FILE* sink = std::tmpfile();
  run->messages = sink;
  const std::string absent = (dir / "absent.gb").string();
  EXPECT_FALSE(analyse_image(*run, absent));
  EXPECT_EQ(text_of(sink), "Error opening " + absent + "\n");
  std::fclose(sink);

  sink = std::tmpfile();
  run->messages = sink;
  EXPECT_FALSE(analyse_image(*run, dir.string()));  // opens, then fails to read
  EXPECT_EQ(text_of(sink), "Error reading " + dir.string() + "\n");
  std::fclose(sink);
}

// A stream that cannot tell its size is read to its end and counted: the
// values are those of the same bytes in a regular file, for the leading
// header rule too.
TEST_F(DornVikFiles, StreamGivesWhatTheFileGives) {
  for (size_t size : {size_t(0), size_t(400), size_t(512), size_t(33280), size_t(40000), size_t(3 * 8192 + 512)}) {
    std::vector<uint8_t> bytes(size);
    for (size_t k = 0; k < size; ++k) bytes[k] = uint8_t(k * 7 + 3);
    if (size >= 2) bytes[0] = uint8_t((size - 512) / 8192), bytes[1] = 0;  // headered when 512 or more
    if (size > 512 + 0x148) bytes[512 + 0x148] = 1;
    auto from_file = std::make_unique<ChecksumRun>();
    ASSERT_TRUE(analyse_image(*from_file, write("game.gb", bytes)));
    auto from_stream = std::make_unique<ChecksumRun>();
    static uint8_t nothing = 0;
    std::FILE* stream = size ? fmemopen(bytes.data(), size, "rb") : fmemopen(&nothing, 0, "rb");
    ASSERT_TRUE(stream);
    ASSERT_TRUE(read_image(*from_stream, stream));
    std::fclose(stream);
    EXPECT_EQ(from_stream->has_header, from_file->has_header) << size;
    EXPECT_EQ(from_stream->has_header, size >= 512) << size;
    EXPECT_EQ(from_stream->bank_count, from_file->bank_count) << size;
    EXPECT_EQ(from_stream->new_crc, from_file->new_crc) << size;
    EXPECT_EQ(from_stream->old_crc, from_file->old_crc) << size;
    EXPECT_TRUE(from_stream->image == from_file->image) << size;
  }
}

// A regular input copied while it is read gives the copy and the values
// that the same bytes give when held whole (as a pipe's are), for images
// with and without a copier header, short and long ones.
TEST_F(DornVikFiles, StreamedCopyEqualsHeldCopy) {
  uint32_t seed = 99;
  auto next = [&seed](uint32_t n) { seed = seed * 1103515245u + 12345u; return (seed >> 8) % n; };
  for (int round = 0; round < 40; ++round) {
    std::vector<uint8_t> image(next(5) == 0 ? next(700) : next(200000));
    for (auto& b : image) b = uint8_t(next(256));
    if (image.size() > 0x148) image[0x148] = uint8_t(next(4) == 0 ? next(256) : next(4));
    std::vector<uint8_t> file = image;
    if (next(2) == 0) {  // behind a copier header whose count fits
      file.assign(leading_header_size, 0x55);
      file[0] = uint8_t(image.size() / 8192);
      file[1] = uint8_t(image.size() / 8192 >> 8);
      file.insert(file.end(), image.begin(), image.end());
    }
    const std::string in = write("in.gb", file);

    auto held = std::make_unique<ChecksumRun>();
    static uint8_t nothing = 0;
    std::FILE* stream = file.empty() ? fmemopen(&nothing, 0, "rb") : fmemopen(file.data(), file.size(), "rb");
    ASSERT_TRUE(read_image(*held, stream));
    std::fclose(stream);
    ASSERT_FALSE(held->streamed);
    std::FILE* held_copy = std::tmpfile();
    ASSERT_TRUE(write_copy(*held, held_copy));

    auto streamed = std::make_unique<ChecksumRun>();
    std::FILE* input = std::fopen(in.c_str(), "rb");
    std::FILE* copy = std::tmpfile();
    ASSERT_TRUE(read_image(*streamed, input, copy));
    std::fclose(input);
    EXPECT_TRUE(streamed->streamed);
    ASSERT_TRUE(write_copy(*streamed, copy));

    EXPECT_EQ(streamed->has_header, held->has_header) << round;
    EXPECT_EQ(streamed->bank_count, held->bank_count) << round;
    EXPECT_EQ(streamed->new_crc, held->new_crc) << round;
    EXPECT_EQ(streamed->new_complement, held->new_complement) << round;
    EXPECT_EQ(streamed->old_crc, held->old_crc) << round;
    EXPECT_EQ(streamed->old_complement, held->old_complement) << round;
    std::vector<uint8_t> a(held->image.size() + 1), b(held->image.size() + 1);
    std::rewind(held_copy);
    std::rewind(copy);
    EXPECT_EQ(std::fread(a.data(), 1, a.size(), held_copy), held->image.size());
    EXPECT_EQ(std::fread(b.data(), 1, b.size(), copy), held->image.size()) << round;
    EXPECT_TRUE(a == b) << round;
    std::fclose(held_copy);
    std::fclose(copy);
  }
}

// The sum takes each byte once, whatever the length: images ending at and
// around multiples of 8 and of 1,024 bytes, of 0xFF bytes (the largest
// sums) and of varied ones, give what a plain loop gives. The banks past
// the file's end are zero; a regular input copied while read sums the
// bytes it got.
TEST_F(DornVikFiles, SumTakesEveryByteOnce) {
  for (const size_t length : {size_t(0x150), size_t(bank_size), size_t(bank_size + 1), size_t(bank_size + 7),
                              size_t(bank_size + 8), size_t(bank_size + 9), size_t(bank_size + 1023),
                              size_t(bank_size + 1024), size_t(bank_size + 1025), size_t(3 * bank_size + 4093),
                              size_t(4 * bank_size)}) {
    for (const bool varied : {false, true}) {
      std::vector<uint8_t> image(length, 0xFF);
      if (varied)
        for (size_t k = 0; k < length; ++k) image[k] = uint8_t(k * 7 + (k >> 9));
      image[0x148] = 1;  // four banks
      uint32_t plain = 0;
      for (size_t k = 0; k < length; ++k) plain += k == 0x14E || k == 0x14F ? 0 : image[k];
      const std::string in = write("in.gb", image);
      for (const bool streamed : {false, true}) {
        auto run = std::make_unique<ChecksumRun>();
        std::FILE* input = std::fopen(in.c_str(), "rb");
        std::FILE* copy = streamed ? std::tmpfile() : nullptr;
        ASSERT_TRUE(read_image(*run, input, copy));
        std::fclose(input);
        EXPECT_EQ(run->streamed, streamed);
        EXPECT_EQ(run->new_crc, uint16_t(plain)) << length << " " << varied << " " << streamed;
        if (copy) std::fclose(copy);
      }
    }
  }
}

std::string run_program(const std::vector<std::string>& arguments) {
  std::FILE* out = std::tmpfile();
  EXPECT_EQ(run_dorn_vik(arguments, out), 0);
  std::string text = text_of(out);
  std::fclose(out);
  return text;
}

// Size codes 6, 7 and 8 (2, 4 and 8 MiB) are summed and copied whole.
class LargeImages : public DornVikFiles, public testing::WithParamInterface<uint8_t> {};

TEST_P(LargeImages, AreSummedAndCopiedWhole) {
  const uint8_t code = GetParam();
  const size_t size = size_t(bank_size) << (code + 1);
  std::vector<uint8_t> image(size);
  for (size_t k = 0; k < size; ++k) image[k] = uint8_t(k * 131 + (k >> 14));
  image[0x148] = code;
  uint16_t sum = 0;
  for (size_t k = 0; k < size; ++k)
    if (k != 0x14E && k != 0x14F) sum = uint16_t(sum + image[k]);
  const std::string in = write("big.gb", image);
  const std::string out = (dir / "out.gb").string();
  char expected[80];
  std::snprintf(expected, sizeof expected, "new CRC:%.4X", unsigned(sum));
  std::string report = run_program({"dorn_vik", in, out});
  EXPECT_EQ(report.substr(0, 12), expected);
  EXPECT_NE(report.find("CRC patched !"), std::string::npos);

  std::vector<uint8_t> copy = read_file(out);
  ASSERT_EQ(copy.size(), size);
  EXPECT_EQ(copy[0x14E], uint8_t(sum >> 8));
  EXPECT_EQ(copy[0x14F], uint8_t(sum));
  copy[0x14E] = image[0x14E];
  copy[0x14F] = image[0x14F];
  EXPECT_TRUE(copy == image);
  EXPECT_TRUE(read_file(in) == image);  // the input is never changed

  // The copy's stored checksum is the one computed for it.
  std::string again = run_program({"dorn_vik", out});
  EXPECT_EQ(again.substr(8, 4), again.substr(again.find("old CRC:") + 8, 4)) << again;
}

INSTANTIATE_TEST_SUITE_P(DornVik, LargeImages, testing::Values(uint8_t{6}, uint8_t{7}, uint8_t{8}),
                         [](const testing::TestParamInfo<uint8_t>& info) {
                           return "SizeCode" + std::to_string(unsigned(info.param));
                         });

// ------------------------------------------------ bytes past the banks

// The plain rule: every byte past the kept ones equals the kept byte at its
// offset modulo the kept length.
bool repeats_by_rule(const std::vector<uint8_t>& kept, const std::vector<uint8_t>& past) {
  for (size_t i = 0; i < past.size(); ++i)
    if (past[i] != kept[i % kept.size()]) return false;
  return true;
}

// One byte changed anywhere in three repetitions of the kept bytes is found
// however the bytes are cut into blocks: at a block's first or last byte, at
// the kept length's end, at the very last byte.
TEST(RepetitionCheck, OneChangedByteIsFoundAcrossBlockBoundaries) {
  const std::vector<uint8_t> kept = {3, 0, 7, 7, 9};
  std::vector<uint8_t> past;
  for (int k = 0; k < 3; ++k) past.insert(past.end(), kept.begin(), kept.end());
  for (size_t block : {size_t(1), size_t(2), size_t(4), size_t(5), size_t(6), size_t(15)}) {
    for (int changed = -1; changed < int(past.size()); ++changed) {
      std::vector<uint8_t> bytes = past;
      if (changed >= 0) bytes[size_t(changed)] ^= 0x80;
      RepetitionCheck check(kept.data(), kept.size());
      for (size_t at = 0; at < bytes.size(); at += block)
        check.add(bytes.data() + at, std::min(block, bytes.size() - at));
      EXPECT_EQ(check.repeats(), changed < 0) << "blocks of " << block << ", byte " << changed << " changed";
      EXPECT_EQ(check.count(), bytes.size());
    }
  }
}

// Blocks and holes of every length, against kept bytes of many lengths that
// are mostly zero (so that holes may repeat them), give what the plain rule
// gives for the bytes they add up to.
TEST(RepetitionCheck, BlocksAndHolesAgreeWithThePlainRule) {
  uint32_t seed = 7;
  auto next = [&seed](uint32_t n) {
    seed = seed * 1103515245u + 12345u;
    return (seed >> 8) % n;
  };
  int repeating = 0, differing = 0;
  for (int round = 0; round < 4000; ++round) {
    std::vector<uint8_t> kept(1 + next(round % 16 == 0 ? 20000 : 40));
    const uint32_t density = 1 + next(6);
    for (auto& b : kept) b = next(density * 4) == 0 ? uint8_t(1 + next(255)) : 0;
    RepetitionCheck check(kept.data(), kept.size());
    std::vector<uint8_t> past;
    const uint32_t pieces = next(8);
    for (uint32_t k = 0; k < pieces; ++k) {
      const size_t n = next(4) == 0 ? kept.size() * (1 + next(3)) + next(3) : next(uint32_t(kept.size()) + 3);
      if (next(3) == 0) {  // a hole
        check.add_zeros(n);
        past.insert(past.end(), n, uint8_t{0});
        continue;
      }
      std::vector<uint8_t> block(n);
      for (size_t i = 0; i < n; ++i) block[i] = kept[(past.size() + i) % kept.size()];
      if (n > 0 && next(6) == 0) block[next(uint32_t(n))] ^= uint8_t(1 + next(255));
      check.add(block.data(), n);
      past.insert(past.end(), block.begin(), block.end());
    }
    const bool rule = repeats_by_rule(kept, past);
    (rule ? repeating : differing) += 1;
    EXPECT_EQ(check.repeats(), rule) << "round " << round;
    EXPECT_EQ(check.count(), past.size()) << "round " << round;
  }
  // Both outcomes are well represented.
  EXPECT_GT(repeating, 1000);
  EXPECT_GT(differing, 1000);
}

// The values that the bytes past the banks give, read from a stream that
// cannot tell its size.
std::unique_ptr<ChecksumRun> from_stream(std::vector<uint8_t>& bytes) {
  auto run = std::make_unique<ChecksumRun>();
  static uint8_t nothing = 0;
  std::FILE* stream = bytes.empty() ? fmemopen(&nothing, 0, "rb") : fmemopen(bytes.data(), bytes.size(), "rb");
  EXPECT_TRUE(stream);
  EXPECT_TRUE(read_image(*run, stream));
  std::fclose(stream);
  return run;
}

// Overdumps and longer files, plain and behind a copier header: a regular
// file (read as far as the bytes repeat) and a stream (counted to its end,
// comparing both readings of the header) give the same count and verdict.
TEST_F(DornVikFiles, BytesPastTheBanksFromFileAndStream) {
  std::vector<uint8_t> banks(32768);
  for (size_t k = 0; k < banks.size(); ++k) banks[k] = uint8_t(k * 3 + (k >> 9));
  banks[0x148] = 0;
  struct Layout {
    const char* name;
    size_t repetitions;  // of the banks, then
    size_t extra;        // bytes of a further repetition
    long changed;        // a byte past the banks changed at this offset of the image, or -1
    bool headered;
  };
  const Layout layouts[] = {
      {"banks alone", 1, 0, -1, false},        {"overdump", 2, 0, -1, false},
      {"overdump cut short", 3, 1000, -1, false}, {"first byte past changed", 2, 0, 32768, false},
      {"last byte changed", 4, 0, 4 * 32768 - 1, false},
      {"overdump behind a header", 2, 0, -1, true},  {"changed behind a header", 2, 5, 65536 + 3, true},
  };
  for (const Layout& layout : layouts) {
    std::vector<uint8_t> image;
    for (size_t k = 0; k < layout.repetitions; ++k) image.insert(image.end(), banks.begin(), banks.end());
    image.insert(image.end(), banks.begin(), banks.begin() + long(layout.extra));
    if (layout.changed >= 0) image[size_t(layout.changed)] ^= 0x21;
    std::vector<uint8_t> file = image;
    if (layout.headered) {
      file.assign(leading_header_size, 0);
      file[0] = uint8_t(image.size() / 8192);
      file.insert(file.end(), image.begin(), image.end());
    }

    auto from_file = std::make_unique<ChecksumRun>();
    ASSERT_TRUE(analyse_image(*from_file, write("game.gb", file))) << layout.name;
    auto streamed = from_stream(file);
    for (const ChecksumRun* run : {from_file.get(), streamed.get()}) {
      EXPECT_EQ(run->has_header, layout.headered) << layout.name;
      EXPECT_EQ(run->image_length, image.size()) << layout.name;
      EXPECT_EQ(run->bytes_past, image.size() - 32768) << layout.name;
      EXPECT_EQ(leaves_out(*run), layout.changed >= 0) << layout.name;
    }
  }
}

// Holes of a sparse file count as the zeros that they read as, without
// being read: the result is that of the same bytes read from a stream,
// where the banks are zero at the holes' offsets and where they are not.
TEST_F(DornVikFiles, SparseFileGivesWhatItsBytesGive) {
  constexpr size_t kept = 32768, size = size_t(8) << 20, data = 4096;
  std::vector<uint8_t> banks(kept, 0);  // data in the first 4 KiB, zeros after
  for (size_t k = 0; k < data; ++k) banks[k] = uint8_t(k * 5 + 1);
  banks[0x148] = 0;
  struct Layout {
    const char* name;
    bool data_repeated;  // the 4 KiB at each multiple of the banks' length, holes between
    long changed;        // an offset changed after, or -1
    bool repeats;
  };
  const Layout layouts[] = {
      {"holes where the banks are zero", true, -1, true},
      {"a byte of the last repetition changed", true, long(size - kept + 17), false},
      {"a byte written into a hole", true, long(size - 10), false},
      {"the banks, then one hole", false, -1, false},
  };
  for (const Layout& layout : layouts) {
    std::vector<uint8_t> bytes(size, 0);
    const std::string name = (dir / "sparse.gb").string();
    std::filesystem::remove(name);
    std::FILE* f = std::fopen(name.c_str(), "wb");
    ASSERT_TRUE(f);
    for (size_t at = 0; at < (layout.data_repeated ? size : 1); at += kept) {
      ASSERT_EQ(std::fseek(f, long(at), SEEK_SET), 0);
      ASSERT_EQ(std::fwrite(banks.data(), 1, data, f), data);
      std::copy_n(banks.begin(), data, bytes.begin() + long(at));
    }
    if (layout.changed >= 0) {
      bytes[size_t(layout.changed)] ^= 0x44;
      ASSERT_EQ(std::fseek(f, layout.changed, SEEK_SET), 0);
      ASSERT_EQ(std::fputc(bytes[size_t(layout.changed)], f), bytes[size_t(layout.changed)]);
    }
    std::fclose(f);
    std::filesystem::resize_file(name, size);

    auto from_file = std::make_unique<ChecksumRun>();
    ASSERT_TRUE(analyse_image(*from_file, name)) << layout.name;
    auto streamed = from_stream(bytes);
    for (const ChecksumRun* run : {from_file.get(), streamed.get()}) {
      EXPECT_EQ(run->bytes_past, size - kept) << layout.name;
      EXPECT_EQ(run->past_repeats, layout.repeats) << layout.name;
    }
  }
}

#if defined(__GLIBC__)
// A stream that never ends: the banks over and over, with one byte changed
// at `changed` (or none).
struct Endless {
  const std::vector<uint8_t>* banks;
  uint64_t at = 0;
  uint64_t changed = UINT64_MAX;
};

ssize_t read_endless(void* cookie, char* buffer, size_t size) {
  Endless& endless = *static_cast<Endless*>(cookie);
  const std::vector<uint8_t>& banks = *endless.banks;
  for (size_t k = 0; k < size;) {
    const size_t offset = size_t(endless.at % banks.size());
    const size_t n = std::min(size - k, banks.size() - offset);
    std::memcpy(buffer + k, banks.data() + offset, n);
    if (endless.changed >= endless.at && endless.changed < endless.at + n)
      buffer[k + size_t(endless.changed - endless.at)] ^= 1;
    k += n;
    endless.at += n;
  }
  return ssize_t(size);
}

// A stream of unknown size is read, and compared, only to 512 MiB and 512
// bytes (past which no copier header can match): an endless repetition is
// an overdump, an endless stream with a byte changed before there is not.
TEST(DornVikStreams, EndlessStreamIsComparedAsFarAsItIsCounted) {
  std::vector<uint8_t> banks(32768);
  for (size_t k = 0; k < banks.size(); ++k) banks[k] = uint8_t(k ^ (k >> 8));
  banks[0x148] = 0;
  const uint64_t counted = (uint64_t(512) << 20) + 512;
  for (const uint64_t changed : {UINT64_MAX, uint64_t(300) << 20}) {
    Endless endless{&banks, 0, changed};
    std::FILE* stream = fopencookie(&endless, "rb", cookie_io_functions_t{read_endless, nullptr, nullptr, nullptr});
    ASSERT_TRUE(stream);
    auto run = std::make_unique<ChecksumRun>();
    ASSERT_TRUE(read_image(*run, stream));
    std::fclose(stream);
    EXPECT_FALSE(run->has_header);
    EXPECT_EQ(run->image_length, counted);
    EXPECT_EQ(run->bytes_past, counted - 32768);
    EXPECT_EQ(run->past_repeats, changed == UINT64_MAX);
  }
}
#endif

// Two runs writing one copy at once leave one run's whole copy, never a mix
// of their banks.
TEST_F(DornVikFiles, RunsRacingOnOneCopyLeaveOneWholeCopy) {
  std::vector<uint8_t> images[2];
  std::string inputs[2], expected[2];
  for (int k = 0; k < 2; ++k) {
    images[k].resize(size_t(1) << 20);
    for (size_t i = 0; i < images[k].size(); ++i) images[k][i] = uint8_t(i * (k ? 7 : 3) + (i >> 12));
    images[k][0x148] = 5;  // 64 banks, 1 MiB
    inputs[k] = write(k ? "b.gb" : "a.gb", images[k]);
  }
  const std::string out = (dir / "out.gb").string();
  for (int k = 0; k < 2; ++k) {  // each one's copy, made alone
    EXPECT_EQ(run_program({"dorn_vik", inputs[k], out}).substr(54), "CRC patched !\n");
    const std::vector<uint8_t> copy = read_file(out);
    expected[k].assign(copy.begin(), copy.end());
  }
  ASSERT_NE(expected[0], expected[1]);
  int seen[2] = {0, 0};
  for (int round = 0; round < 20; ++round) {
    int statuses[2] = {-1, -1};
    std::thread runs[2];
    for (int k = 0; k < 2; ++k)
      runs[k] = std::thread([&, k] {
        std::FILE* messages = std::tmpfile();
        statuses[k] = run_dorn_vik({"dorn_vik", inputs[k], out}, messages);
        std::fclose(messages);
      });
    for (auto& run : runs) run.join();
    EXPECT_EQ(statuses[0], 0);
    EXPECT_EQ(statuses[1], 0);
    const std::vector<uint8_t> copy = read_file(out);
    const std::string got(copy.begin(), copy.end());
    ASSERT_TRUE(got == expected[0] || got == expected[1]) << "round " << round << ": a copy of neither run";
    ++seen[got == expected[1]];
  }
  size_t files = 0;
  for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(dir)) ++files;
  EXPECT_EQ(files, 3u);  // a.gb, b.gb, out.gb: no temporary file is left
}

#if !defined(_WIN32)
// The file that the messages go to is refused as the copy, by its own name
// and by another (as `dorn_vik game.gb /dev/stdout > copy.gb` names it): no
// byte of the copy gets among the messages.
TEST_F(DornVikFiles, OutputWhereTheMessagesGoIsRefused) {
  std::vector<uint8_t> image(32768, 0xFF);
  image[0x148] = 0;
  const std::string in = write("game.gb", image);
  const std::string messages_name = (dir / "copy.gb").string();
  for (int by_descriptor = 0; by_descriptor < 2; ++by_descriptor) {
    std::FILE* messages = std::fopen(messages_name.c_str(), "w+b");
    ASSERT_TRUE(messages);
    const std::string output = by_descriptor ? "/dev/fd/" + std::to_string(fileno(messages)) : messages_name;
    EXPECT_EQ(run_dorn_vik({"dorn_vik", in, output}, messages), 1);
    EXPECT_EQ(text_of(messages), "new CRC:7D03 Complement:B4\nold CRC:FFFF Complement:FF\nError writing " + output +
                                     ": the messages go there\n");
    std::fclose(messages);
  }
  size_t files = 0;
  for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(dir)) ++files;
  EXPECT_EQ(files, 2u);  // game.gb and copy.gb, no temporary file
}

// A copy that cannot be written whole (the file size limit stops it
// partway) is removed, for a streamed and for a held copy, and the file that
// had its name keeps its bytes.
TEST_F(DornVikFiles, CopyCutShortLeavesTheOldFile) {
  std::vector<uint8_t> image(65536);
  for (size_t k = 0; k < image.size(); ++k) image[k] = uint8_t(k * 11);
  image[0x148] = 1;
  const std::string in = write("game.gb", image);
  const std::string out = write("out.gb", {'o', 'l', 'd'});
  const std::string messages_name = (dir / "messages.txt").string();
  for (const bool streamed : {true, false}) {
    std::FILE* messages = std::fopen(messages_name.c_str(), "w+b");
    ASSERT_TRUE(messages);
    struct rlimit saved;
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
    const auto old_handler = std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit limited = saved;
    limited.rlim_cur = 40000;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limited), 0);
    // A FIFO would be held too; a stream of the same bytes is.
    int status;
    if (streamed) {
      status = run_dorn_vik({"dorn_vik", in, out}, messages);
    } else {
      auto run = std::make_unique<ChecksumRun>();
      std::FILE* stream = fmemopen(image.data(), image.size(), "rb");
      ASSERT_TRUE(read_image(*run, stream));
      std::fclose(stream);
      files::OutputFile copy;
      ASSERT_EQ(copy.open(out, messages), files::OutputStatus::opened);
      status = write_copy(*run, copy.stream()) && copy.commit() ? 0 : 1;
    }
    setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, old_handler);
    EXPECT_EQ(status, 1) << streamed;
    if (streamed) {
      const std::string text = text_of(messages);
      EXPECT_EQ(text.substr(text.find('\n', 30) + 1), "Error writing " + out + "\n");
    }
    std::fclose(messages);
    EXPECT_TRUE(read_file(out) == std::vector<uint8_t>({'o', 'l', 'd'})) << streamed;
    size_t files = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(dir)) ++files;
    EXPECT_EQ(files, 3u) << streamed;  // no temporary file is left
  }
}

// Runs dorn_vik in a child process whose standard input is `input`, with
// the messages written to the file `messages`; its exit status. A child of
// its own, since a stream once read keeps state that another input under
// the same descriptor would not match.
int run_with_standard_input(int input, const std::vector<std::string>& arguments, const std::string& messages,
                            int close_in_child = -1) {
  const pid_t child = fork();
  if (child == 0) {
    if (close_in_child >= 0) ::close(close_in_child);
    ::dup2(input, 0);
    std::FILE* out = std::fopen(messages.c_str(), "wb");
    const int status = out ? run_dorn_vik(arguments, out) : 99;
    if (out) std::fclose(out);
    std::_Exit(status);
  }
  int status = -1;
  ::waitpid(child, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// "-" reads standard input: a pipe (held and compared while counted), and a
// regular file (copied while read, from where it stands), give what the
// file by its name gives, the name "-" in the messages.
TEST_F(DornVikFiles, StandardInputByTheNameDash) {
  std::vector<uint8_t> image(65536);
  for (size_t k = 0; k < image.size(); ++k) image[k] = uint8_t(k * 13 + (k >> 10));
  image[0x148] = 0;  // 32 KiB kept: the second half is left out
  const std::string in = write("game.gb", image);
  const std::string messages = (dir / "messages.txt").string();
  const std::string by_name = (dir / "by_name.gb").string(), copy = (dir / "copy.gb").string();
  std::FILE* out = std::fopen(messages.c_str(), "wb");
  ASSERT_EQ(run_dorn_vik({"dorn_vik", in, by_name}, out), 1);
  std::fclose(out);
  // The messages name the input once, in the line for the bytes left out.
  const std::string by_name_text = read_text(messages);
  const size_t named = by_name_text.find(in);
  ASSERT_NE(named, std::string::npos);
  const std::string expected = by_name_text.substr(0, named) + "-" + by_name_text.substr(named + in.size());

  int pipe_ends[2];
  ASSERT_EQ(::pipe(pipe_ends), 0);
  std::thread writer([&] {
    EXPECT_EQ(::write(pipe_ends[1], image.data(), image.size()), ssize_t(image.size()));
    ::close(pipe_ends[1]);
  });
  EXPECT_EQ(run_with_standard_input(pipe_ends[0], {"dorn_vik", "-", copy}, messages, pipe_ends[1]), 1);
  writer.join();
  ::close(pipe_ends[0]);
  EXPECT_EQ(read_text(messages), expected);
  EXPECT_TRUE(read_file(copy) == read_file(by_name));
  std::filesystem::remove(copy);

  // A regular file read from offset 512 on: the image is what follows.
  std::vector<uint8_t> behind(512, 0x77);
  behind.insert(behind.end(), image.begin(), image.end());
  const std::string shifted = write("shifted.gb", behind);
  const int fd = ::open(shifted.c_str(), O_RDONLY);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(::lseek(fd, 512, SEEK_SET), 512);
  EXPECT_EQ(run_with_standard_input(fd, {"dorn_vik", "-", copy}, messages), 1);
  EXPECT_EQ(read_text(messages), expected);
  EXPECT_TRUE(read_file(copy) == read_file(by_name));

  // The file that standard input reads is no copy's name.
  ASSERT_EQ(::lseek(fd, 0, SEEK_SET), 0);
  EXPECT_EQ(run_with_standard_input(fd, {"dorn_vik", "-", shifted}, messages), 1);
  ::close(fd);
  const std::string text = read_text(messages);
  EXPECT_EQ(text.substr(text.size() - 26), "Files MUST be different !\n");
  EXPECT_TRUE(read_file(shifted) == behind);
}

// A run killed while it writes (here by the file size limit's signal, at
// 40,000 of 65,536 bytes) leaves the file that had the copy's name as it
// was.
TEST_F(DornVikFiles, RunKilledWhileWritingLeavesTheOldFile) {
  std::vector<uint8_t> image(65536, 0x5A);
  image[0x148] = 1;
  const std::string in = write("game.gb", image);
  const std::vector<uint8_t> old(100000, 0xEE);
  const std::string out = write("out.gb", old);
  const pid_t child = fork();
  if (child == 0) {
    std::signal(SIGXFSZ, SIG_DFL);
    struct rlimit limited;
    getrlimit(RLIMIT_FSIZE, &limited);
    limited.rlim_cur = 40000;
    setrlimit(RLIMIT_FSIZE, &limited);
    std::FILE* messages = std::fopen("/dev/null", "w");
    std::_Exit(run_dorn_vik({"dorn_vik", in, out}, messages));
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFSIGNALED(status)) << "the run was to be killed, not to end";
  EXPECT_EQ(WTERMSIG(status), SIGXFSZ);
  EXPECT_TRUE(read_file(out) == old);
}
#endif

}  // namespace
