// The PNG decoder and encoder: stb_image and stb_image_write, PNG only, on
// memory only.
#include <cstdlib>
#include <new>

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
