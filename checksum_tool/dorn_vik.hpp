// Computes a Game Boy cartridge image's checksum and complement, reports
// them beside the stored ones and writes a copy with the new checksum.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "dorn_vik_options.hpp"
#include "header_fields.hpp"

constexpr size_t bank_size = 16384;
constexpr size_t leading_header_size = 512;

struct ChecksumRun {
  std::FILE* messages = stdout;
  bool has_header = false;   // a 512-byte leading header precedes the image
  int32_t bank_count = 0;    // banks summed and copied; 1 or less means bank 0 only
  uint16_t new_crc = 0;      // sum of the image's bytes, wrapping at 65,536
  uint8_t new_complement = 0;
  uint16_t old_crc = 0;
  uint8_t old_complement = 0;
  /// The image as the copy holds it: whole banks, zero bytes where the file
  /// has ended, 0x14E and 0x14F of bank 0 cleared until the copy is made.
  /// Only bank 0 when the banks were streamed into the copy.
  std::vector<uint8_t> image;
  bool streamed = false;     // the copy holds every byte already but the checksum
  bool copy_failed = false;  // writing a streamed bank failed
  /// Bytes of the image that the file holds, after any copier header (a
  /// stream of unknown size is counted to its end or to 512 MiB and 512
  /// bytes in all, past which nothing is read).
  uint64_t image_length = 0;
  /// Of those, the bytes past the banks that the copy holds, and whether
  /// they repeat the banks (an overdump, which loses nothing).
  uint64_t bytes_past = 0;
  bool past_repeats = true;
  /// Header fields to write into bank 0 before the checksums are computed,
  /// and the padding: with `pad`, the copy holds the image padded with that
  /// byte to the next power of two from 32 KiB, and the size code says so.
  const HeaderFields* fields = nullptr;
  std::string input_name;       // for the fields' messages
  bool fields_refused = false;  // the fields could not be written (reported)
  bool too_large = false;       // the image is longer than any size code gives: nothing to pad to
};

/// Bytes of the image that a cartridge header needs: it ends at 0x150.
constexpr uint64_t cartridge_header_end = 0x150;

/// The length of the copy: every bank that it holds.
uint64_t kept_length(const ChecksumRun& run);

/// True when the file holds bytes past the copy's banks that are no
/// repetition of them: the copy leaves data out.
inline bool leaves_out(const ChecksumRun& run) { return run.bytes_past > 0 && !run.past_repeats; }

/// Stores the header checksum at 0x14D of the analysed image and sums the
/// global checksum with it.
void fix_header_checksum(ChecksumRun& run);

/// Banks for a size code: 2 << code for codes 0 to 8, none beyond.
int32_t banks_for_size_code(uint8_t size_code);

/// Reads the image from `file` front to back, once, and sets the run's
/// values. A regular file tells its size, so it is read as far as the banks
/// that the copy needs, and on only while the bytes past them repeat them
/// (holes of a sparse file are not read). A stream that is not a regular
/// file is read to its end (or far enough to rule out a leading header) to
/// learn its size, comparing as it counts, and the banks are held. When
/// both `file` and `copy` are regular files the banks are written to `copy`
/// as they are read, all but the checksum. False when a read fails.
bool read_image(ChecksumRun& run, std::FILE* file, std::FILE* copy = nullptr);

/// Writes what the copy still lacks after `read_image`, with the new
/// checksum in bank 0; false when a write failed.
bool write_copy(ChecksumRun& run, std::FILE* copy);

/// The whole run: arguments (program name first) in, exit status out: 0
/// when everything asked for was done, 1 after any error message.
int run_dorn_vik(const std::vector<std::string>& arguments, std::FILE* messages);
