// The way back (--reverse=W) on files from the input. Either its bytes are
// split into a font, a map, an attribute map and palettes and reversed with
// options from the input (W, --cgb, --base, --depth=1, --max-characters
// past 256, --order): a refusal leaves no picture, and a picture written is
// a PNG of the size the files give. Or a picture made from the input
// (grey, or colour with --flip and a base) is converted, its files
// reversed, and the picture written converted again: the files must be the
// same.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

#include "fuzz_bytes.hpp"
#include "fuzz_check.hpp"
#include "peltra.hpp"
#include "preview.hpp"  // grey_of_value

namespace {

// A folder of the process's own (under /dev/shm, else /tmp), made once and
// removed at its end, and the messages' sink.
const std::string& folder() {
  static const std::string made = [] {
    // In memory where the system has it: the runs write every file whole.
    for (const char* base : {"/dev/shm", "/tmp"}) {
      std::string pattern = std::string(base) + "/fuzz_peltra_reverse.XXXXXX";
      if (mkdtemp(pattern.data())) return pattern + "/";
    }
    FUZZ_CHECK(!"no folder for the files");
    return std::string();
  }();
  static const bool removed_at_exit = [] {
    std::atexit([] {
      std::error_code ignored;
      std::filesystem::remove_all(made, ignored);
    });
    return true;
  }();
  (void)removed_at_exit;
  return made;
}

std::FILE* messages() {
  static std::FILE* sink = std::fopen("/dev/null", "w");
  return sink;
}

std::string path(const char* name) { return folder() + name; }

void put(const char* name, const std::vector<uint8_t>& bytes) {
  std::FILE* file = std::fopen(path(name).c_str(), "wb");
  FUZZ_CHECK(file != nullptr);
  FUZZ_CHECK(bytes.empty() || std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size());
  std::fclose(file);
}

// The file's bytes; empty when there is none.
std::vector<uint8_t> get(const char* name) {
  std::vector<uint8_t> bytes;
  std::FILE* file = std::fopen(path(name).c_str(), "rb");
  if (!file) return bytes;
  uint8_t buffer[4096];
  for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, file)) > 0;) bytes.insert(bytes.end(), buffer, buffer + n);
  std::fclose(file);
  return bytes;
}

bool exists(const char* name) { return access(path(name).c_str(), F_OK) == 0; }

int peltra(std::vector<std::string> arguments) {
  arguments.insert(arguments.begin(), "PELTRA");
  return run_peltra(arguments, messages());
}

void put_be32(std::vector<uint8_t>& out, uint32_t v) {
  for (int shift = 24; shift >= 0; shift -= 8) out.push_back(uint8_t(v >> shift));
}

// The input picture as a PNG of stored deflate blocks, written here (left
// out of the coverage, as the harness is) rather than by the converter's
// own encoders, which the fuzzer's tracing makes slow.
std::vector<uint8_t> stored_png(const std::vector<uint8_t>& pixels, uint32_t width, uint32_t height, int channels) {
  std::vector<uint8_t> rows;
  for (uint32_t y = 0; y < height; ++y) {
    rows.push_back(0);
    const uint8_t* row = &pixels[size_t(y) * width * channels];
    rows.insert(rows.end(), row, row + size_t(width) * channels);
  }
  std::vector<uint8_t> data{0x78, 0x01};
  for (size_t at = 0; at < rows.size() || at == 0;) {
    const size_t n = std::min<size_t>(65535, rows.size() - at);
    data.push_back(at + n == rows.size() ? 1 : 0);
    data.insert(data.end(), {uint8_t(n), uint8_t(n >> 8), uint8_t(~n), uint8_t(~n >> 8)});
    data.insert(data.end(), rows.begin() + long(at), rows.begin() + long(at + n));
    at += n;
    if (n == 0) break;
  }
  uint32_t a = 1, b = 0;
  for (uint8_t v : rows) {
    a = (a + v) % 65521;
    b = (b + a) % 65521;
  }
  put_be32(data, b << 16 | a);
  std::vector<uint8_t> png{0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  const auto chunk = [&](const char* type, const std::vector<uint8_t>& body) {
    put_be32(png, uint32_t(body.size()));
    const size_t start = png.size();
    png.insert(png.end(), type, type + 4);
    png.insert(png.end(), body.begin(), body.end());
    uint32_t crc = 0xFFFFFFFF;
    for (size_t k = start; k < png.size(); ++k) {
      crc ^= png[k];
      for (int bit = 0; bit < 8; ++bit) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    put_be32(png, ~crc);
  };
  std::vector<uint8_t> header;
  put_be32(header, width);
  put_be32(header, height);
  header.insert(header.end(), {8, uint8_t(channels == 3 ? 2 : 0), 0, 0, 0});
  chunk("IHDR", header);
  chunk("IDAT", data);
  chunk("IEND", {});
  return png;
}

uint32_t big_endian32(const std::vector<uint8_t>& bytes, size_t at) {
  return uint32_t(bytes[at]) << 24 | uint32_t(bytes[at + 1]) << 16 | uint32_t(bytes[at + 2]) << 8 | bytes[at + 3];
}

// The files cut from the input, reversed.
void reverse_files(Bytes& in) {
  const uint8_t flags = in.next();
  const bool colour = flags & 1, one_bit = (flags & 2) && !colour, wide = (flags & 4) && !colour;
  const bool columns = flags & 8, has_map = flags & 16, has_attributes = (flags & 32) && colour && has_map;
  const bool has_palettes = flags & 64;
  const unsigned width = 1u + in.next() % 32;
  const unsigned base = (flags & 128) ? in.next() : 0;
  const size_t map_length = has_map ? (in.next() | in.next() << 8) % 2048 : 0;
  const size_t palettes_length = has_palettes ? in.next() % 80 : 0;
  const auto take = [&](size_t n) {
    std::vector<uint8_t> bytes;
    while (bytes.size() < n && in.left() > 0) bytes.push_back(in.next());
    return bytes;
  };
  const std::vector<uint8_t> map = take(map_length);
  const std::vector<uint8_t> attributes = has_attributes ? take(map.size() + (flags >> 4 & 1)) : std::vector<uint8_t>();
  const std::vector<uint8_t> palettes = take(palettes_length);
  const std::vector<uint8_t> font = take(in.left());
  put("f", font);
  std::vector<std::string> arguments{"--reverse=" + std::to_string(width), path("back.png"), "-f=" + path("f")};
  if (has_map) {
    put("m", map);
    arguments.push_back("-m=" + path("m"));
  }
  if (has_attributes) {
    put("a", attributes);
    arguments.push_back("--attributes=" + path("a"));
  }
  if (has_palettes) {
    put("p", palettes);
    arguments.push_back("--palettes=" + path("p"));
  }
  if (colour) arguments.push_back("--cgb");
  if (one_bit) arguments.push_back("--depth=1");
  if (wide) arguments.push_back("--max-characters=300");
  if (columns) arguments.push_back("--order=columns");
  if (base) arguments.push_back("--base=" + std::to_string(base));
  std::remove(path("back.png").c_str());
  const int status = peltra(arguments);
  FUZZ_CHECK(status == 0 || status == 1);
  if (status == 1) {
    FUZZ_CHECK(!exists("back.png"));
    return;
  }
  // The size the files give: W cells wide, whole rows of the map, or the
  // characters W a row.
  const size_t cells = has_map ? map.size() / (wide ? 2 : 1) : font.size() / (one_bit ? 8 : 16);
  FUZZ_CHECK(cells > 0 && (!has_map || cells % width == 0));
  const std::vector<uint8_t> png = get("back.png");
  FUZZ_CHECK(png.size() > 24 && png[1] == 'P' && png[2] == 'N' && png[3] == 'G');
  FUZZ_CHECK(big_endian32(png, 16) == 8 * width);
  FUZZ_CHECK(big_endian32(png, 20) == 8 * ((cells + width - 1) / width));
}

// A picture from the input: cells that repeat a few patterns (in colour,
// each through one of a few sets of colours), converted, reversed and
// converted again.
void round_trip(Bytes& in) {
  const uint8_t flags = in.next();
  const bool colour = flags & 1;
  const unsigned columns = 1 + in.next() % 8, rows = 1 + in.next() % 8;
  const unsigned base = colour && (flags & 2) ? in.next() : 0;
  std::vector<uint8_t> patterns(4 * 64);
  for (uint8_t& v : patterns) v = in.next() & 3;
  std::vector<uint8_t> sets(4 * 4 * 3);
  for (uint8_t& c : sets) c = in.next();
  const unsigned width = 8 * columns, height = 8 * rows;
  const int channels = colour ? 3 : 1;
  std::vector<uint8_t> pixels(size_t(width) * height * channels);
  for (unsigned j = 0; j < rows; ++j)
    for (unsigned i = 0; i < columns; ++i) {
      const uint8_t choice = in.next();
      const uint8_t* pattern = &patterns[64 * (choice & 3)];
      const uint8_t* set = &sets[12 * (choice >> 2 & 3)];
      for (unsigned y = 0; y < 8; ++y)
        for (unsigned x = 0; x < 8; ++x) {
          const unsigned v = pattern[8 * y + x];
          uint8_t* out = &pixels[((8 * j + y) * width + 8 * i + x) * channels];
          if (colour)
            for (int c = 0; c < 3; ++c) out[c] = set[3 * v + c];
          else
            out[0] = grey_of_value(v);
        }
    }
  put("pic.png", stored_png(pixels, width, height, channels));
  const auto files = [&](const char* prefix) {
    std::vector<std::string> named{"-m=" + path(prefix) + "m", "-f=" + path(prefix) + "f"};
    if (colour) {
      named.push_back("--attributes=" + path(prefix) + "a");
      named.push_back("--palettes=" + path(prefix) + "p");
      named.push_back("--cgb");
      if (base) named.push_back("--base=" + std::to_string(base));
    }
    return named;
  };
  std::vector<std::string> convert{path("pic.png")}, again{path("back.png")};
  for (const std::string& a : files("1")) convert.push_back(a);
  for (const std::string& a : files("2")) again.push_back(a);
  if (colour) {
    convert.push_back("--flip");
    again.push_back("--flip");
  }
  // Colours that need more than 8 palettes are refused: no round trip then.
  if (peltra(convert) != 0) return;
  std::vector<std::string> reverse{"--reverse=" + std::to_string(columns), path("back.png")};
  for (const std::string& a : files("1")) reverse.push_back(a);
  FUZZ_CHECK(peltra(reverse) == 0);
  FUZZ_CHECK(peltra(again) == 0);
  for (const char* kind : {"m", "f", "a", "p"}) {
    if (!colour && (kind[0] == 'a' || kind[0] == 'p')) continue;
    FUZZ_CHECK(get((std::string("1") + kind).c_str()) == get((std::string("2") + kind).c_str()));
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Bytes in{data, size};
  if (in.next() & 1)
    round_trip(in);
  else
    reverse_files(in);
  return 0;
}
