// What the PNG codecs' file adds to stb_image: a limit on the size of each
// block that the decoder allocates, and a check of the sum of what a zlib
// stream inflates to.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>

/// Each allocation of the decoder from now on may take at most `largest`
/// bytes; a larger one fails (and the decoding with it).
void limit_decoder_allocations(size_t largest);

/// True when an allocation was refused since the limit was set.
bool decoder_allocation_refused();

/// True when an allocation within the limit failed, memory having run
/// out, since the limit was set.
bool decoder_ran_out_of_memory();

/// How a zlib stream inflated.
enum class InflateCheck {
  sound,      // whole, and the Adler-32 after its deflate data is its sum
  damaged,    // does not inflate, its sum is missing or wrong, or it needs more than the limit
  no_memory,  // memory ran out
};

struct FreeInflated {
  void operator()(uint8_t* p) const { std::free(p); }
};

/// What a zlib stream inflated to.
struct Inflated {
  std::unique_ptr<uint8_t, FreeInflated> bytes;
  size_t size = 0;
};

/// Inflates `length` bytes of a zlib stream as the decoder does (within the
/// allocation limit, `expected` bytes the first guess of its size) and
/// checks the Adler-32 that follows the deflate data. When the stream is
/// sound and `kept` is given, the inflated bytes are handed over there.
InflateCheck check_inflated_sum(const uint8_t* data, size_t length, size_t expected, Inflated* kept = nullptr);
