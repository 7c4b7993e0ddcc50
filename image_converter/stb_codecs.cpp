// The PNG decoder and encoder: stb_image and stb_image_write, PNG only, on
// memory only.
#include "stb_codecs.hpp"

#include <climits>
#include <cstdint>
#include <cstdlib>
#include <new>

namespace {
// The decoder grows its buffers as the data asks (a chunk's stated length,
// what the compressed data inflates to); past the limit that the picture
// sets, an allocation fails and the file is refused.
thread_local size_t allocation_limit = SIZE_MAX;
thread_local bool allocation_refused = false;
// The decoder does not always say that memory ran out (its first block for
// the inflated data fails without a reason), so the allocations tell.
thread_local bool memory_ran_out = false;

void* limited_realloc(void* p, size_t size) {
  if (size > allocation_limit) {
    allocation_refused = true;
    return nullptr;
  }
  void* q = std::realloc(p, size ? size : 1);
  if (!q) memory_ran_out = true;
  return q;
}
}  // namespace

void limit_decoder_allocations(size_t largest) {
  allocation_limit = largest;
  allocation_refused = false;
  memory_ran_out = false;
}

bool decoder_allocation_refused() { return allocation_refused; }

bool decoder_ran_out_of_memory() { return memory_ran_out; }

#define STBI_MALLOC(size) limited_realloc(nullptr, size)
#define STBI_REALLOC(p, size) limited_realloc(p, size)
#define STBI_FREE(p) std::free(p)
#define STBI_ONLY_PNG
#define STBI_NO_STDIO
#define STBI_NO_LINEAR
#define STBI_NO_HDR
#define STB_IMAGE_IMPLEMENTATION
#include <stb_image.h>

#include "png_sums.hpp"

InflateCheck check_inflated_sum(const uint8_t* data, size_t length, size_t expected, Inflated* kept) {
  if (length > size_t(INT_MAX) || expected > size_t(INT_MAX)) return InflateCheck::damaged;
  allocation_refused = false;
  memory_ran_out = false;
  stbi__zbuf z;
  char* out = static_cast<char*>(STBI_MALLOC(expected ? expected : 1));
  if (!out) return allocation_refused ? InflateCheck::damaged : InflateCheck::no_memory;
  z.zbuffer = const_cast<stbi_uc*>(data);
  z.zbuffer_end = z.zbuffer + length;
  const bool inflated = stbi__do_zlib(&z, out, int(expected ? expected : 1), 1, 1) != 0;
  InflateCheck check = InflateCheck::damaged;
  if (inflated) {
    // The bits held and not used are the whole bytes after the deflate
    // data that were read ahead: the sum begins there.
    const size_t end = size_t(z.zbuffer - data) - size_t(z.num_bits / 8);
    if (end <= length && length - end >= 4) {
      const uint8_t* sum = data + end;
      const uint32_t stored = uint32_t(sum[0]) << 24 | uint32_t(sum[1]) << 16 | uint32_t(sum[2]) << 8 | sum[3];
      const auto* start = reinterpret_cast<const uint8_t*>(z.zout_start);
      if (adler32(start, size_t(z.zout - z.zout_start)) == stored) check = InflateCheck::sound;
    }
  } else if (memory_ran_out) {
    check = InflateCheck::no_memory;
  }
  if (check == InflateCheck::sound && kept) {
    kept->size = size_t(z.zout - z.zout_start);
    kept->bytes.reset(reinterpret_cast<uint8_t*>(z.zout_start));
  } else {
    STBI_FREE(z.zout_start);
  }
  return check;
}

namespace {
// The encoder does not check its allocations; running out of memory while
// encoding becomes the program's usual "not enough memory" ending.
void* checked_realloc(void* p, size_t size) {
  void* q = std::realloc(p, size ? size : 1);
  if (!q) throw std::bad_alloc();
  return q;
}
}  // namespace

#define STBIW_MALLOC(size) checked_realloc(nullptr, size)
#define STBIW_REALLOC(p, size) checked_realloc(p, size)
#define STBIW_FREE(p) std::free(p)
#define STBI_WRITE_NO_STDIO
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb_image_write.h>
