// The PNG decoder and encoder: stb_image and stb_image_write, PNG only, on
// memory only.
#include "stb_codecs.hpp"

#include <cstdint>
#include <cstdlib>
#include <new>

namespace {
// The decoder grows its buffers as the data asks (a chunk's stated length,
// what the compressed data inflates to); past the limit that the picture
// sets, an allocation fails and the file is refused.
thread_local size_t allocation_limit = SIZE_MAX;
thread_local bool allocation_refused = false;

void* limited_realloc(void* p, size_t size) {
  if (size > allocation_limit) {
    allocation_refused = true;
    return nullptr;
  }
  return std::realloc(p, size ? size : 1);
}
}  // namespace

void limit_decoder_allocations(size_t largest) {
  allocation_limit = largest;
  allocation_refused = false;
}

bool decoder_allocation_refused() { return allocation_refused; }

#define STBI_MALLOC(size) limited_realloc(nullptr, size)
#define STBI_REALLOC(p, size) limited_realloc(p, size)
#define STBI_FREE(p) std::free(p)
#define STBI_ONLY_PNG
#define STBI_NO_STDIO
#define STBI_NO_LINEAR
#define STBI_NO_HDR
#define STB_IMAGE_IMPLEMENTATION
#include <stb_image.h>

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
