#include "peltra.hpp"

#include <algorithm>
#include <array>

#include "char_optimiser.hpp"
#include "dos.hpp"
#include "gif_reader.hpp"
#include "screen_buffer.hpp"

namespace {

constexpr size_t screen_file_size = 4096;

bool is_c_space(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

// Reads an unsigned decimal number as "%u" does: white space first, an
// optional sign, then digits. The number is 16 bits wide and wraps there.
bool scan_u16(const char*& p, uint16_t& value) {
  const char* s = p;
  while (is_c_space(*s)) ++s;
  bool negative = false;
  if (*s == '+' || *s == '-') negative = *s++ == '-';
  if (*s < '0' || *s > '9') return false;
  uint16_t v = 0;
  while (*s >= '0' && *s <= '9') v = uint16_t(v * 10 + (*s++ - '0'));
  value = negative ? uint16_t(-v) : v;
  p = s;
  return true;
}

// The text after -s must read "=%u,%u"; each number is kept once read.
bool parse_size(PeltraRun& run, const char* p) {
  if (*p++ != '=') return false;
  if (!scan_u16(p, run.screen_width)) return false;
  if (*p++ != ',') return false;
  return scan_u16(p, run.screen_height);
}

uint16_t round_up_to_8(uint16_t v) { return uint16_t(uint16_t(v + 7) & ~7u); }

}  // namespace

std::string default_name(const std::string& input_name, const char* extension) {
  std::string name = input_name;
  const size_t dot = name.rfind('.');
  if (dot != std::string::npos) name.erase(dot);
  return name + extension;
}

bool parse_option(PeltraRun& run, const std::string& argument) {
  const char* a = argument.c_str();
  if (a[0] != '-' && a[0] != '/') return false;
  std::string* name = nullptr;
  const char* extension = nullptr;
  switch (dos::to_lower(a[1])) {
    case 'p': name = &run.screen_name; extension = ".p"; break;
    case 'm': name = &run.map_name; extension = ".m"; break;
    case 'f': name = &run.font_name; extension = ".f"; break;
    case 's': return parse_size(run, a + 2);
    default: return true;  // any other option is accepted and does nothing
  }
  if (a[2] == '=')
    *name = argument.substr(3);
  else
    *name = default_name(run.input_name, extension);
  return true;
}

void write_file(PeltraRun& run, const std::string& name, const uint8_t* data, size_t size) {
  std::FILE* file = std::fopen(name.c_str(), "wb");
  if (!file) {
    std::fprintf(run.messages, "error writing %s !\n", name.c_str());
    return;
  }
  const bool written = std::fwrite(data, 1, size, file) == size;
  const bool closed = std::fclose(file) == 0;
  if (!written || !closed) std::fprintf(run.messages, "error writing %s !\n", name.c_str());
}

int run_peltra(const std::vector<std::string>& arguments, std::FILE* messages) {
  PeltraRun run;
  run.messages = messages;
  if (arguments.size() < 2) {
    std::fprintf(messages, "PELTRA <file> [-s=w,h][-p[=<name>]][-m[=<name>]][-f[=<name>]]\n");
    return 0;
  }
  run.input_name = arguments[1];
  run.input_file = std::fopen(run.input_name.c_str(), "rb");
  if (!run.input_file) {
    std::fprintf(messages, "Error opening %s !\n", run.input_name.c_str());
    return 0;
  }
  if (!read_screen_descriptor(run)) {
    std::fprintf(messages, "%s not a gif-file !\n", run.input_name.c_str());
    std::fclose(run.input_file);
    return 0;
  }
  run.screen_width = round_up_to_8(run.screen.width);
  run.screen_height = round_up_to_8(run.screen.height);

  for (size_t i = 2; i < arguments.size(); ++i)
    if (!parse_option(run, arguments[i]))
      std::fprintf(messages, "syntax error \"%s\"\n", arguments[i].c_str());

  std::fprintf(messages, "converting gif %s with the size %u*%u\n", run.input_name.c_str(),
               unsigned(run.screen_width), unsigned(run.screen_height));

  run.screen_buffer_size = screen_buffer_size(run.screen_width, run.screen_height);
  run.screen_buffer = allocate_zeroed(run.screen_buffer_size);
  const bool decoded = run.screen_buffer && scan_blocks(run);
  // Closed before anything is written, so an output may replace the input.
  std::fclose(run.input_file);
  run.input_file = nullptr;
  if (!decoded) {
    std::fprintf(messages, "not enough memory !\n");
    return 0;
  }

  if (!run.screen_name.empty()) {
    std::fprintf(messages, "writing screen %s ...\n", run.screen_name.c_str());
    if (run.screen_buffer_size >= screen_file_size) {
      write_file(run, run.screen_name, run.screen_buffer.get(), screen_file_size);
    } else {
      // A smaller picture is followed by zero bytes up to the file's size.
      std::array<uint8_t, screen_file_size> screen_file{};
      std::copy_n(run.screen_buffer.get(), run.screen_buffer_size, screen_file.begin());
      write_file(run, run.screen_name, screen_file.data(), screen_file.size());
    }
  }

  if (!run.map_name.empty() || !run.font_name.empty()) {
    run.map_size = map_size_for(run.screen_width, run.screen_height);
    run.map_buffer = allocate_zeroed(run.map_size);
    run.font_length = 0;
    run.font_buffer = allocate_zeroed(font_buffer_size);
    if (!run.map_buffer || !run.font_buffer) {
      std::fprintf(messages, "not enough memory !\n");
    } else if (optimise_chars(run.screen_buffer.get(), run.screen_width, run.screen_height,
                              run.map_buffer.get(), run.font_buffer.get(), run.font_length)) {
      std::fprintf(messages, "optimized using %u chars\n", unsigned(run.font_length / 16));
      if (!run.map_name.empty()) {
        std::fprintf(messages, "writing map %s ...\n", run.map_name.c_str());
        write_file(run, run.map_name, run.map_buffer.get(), run.map_size);
      }
      if (!run.font_name.empty()) {
        std::fprintf(messages, "writing font %s ...\n", run.font_name.c_str());
        write_file(run, run.font_name, run.font_buffer.get(), run.font_length);
      }
    } else {
      std::fprintf(messages, "gif too komplex to optimize it !\n");
    }
  }
  return 0;
}
