// A heap block whose allocation may fail, for the picture's large buffers:
// running out of memory there is reported, not thrown.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>

struct FreeBytes {
  void operator()(uint8_t* p) const { std::free(p); }
};
/// A heap block that may fail to be allocated (null then).
using HeapBytes = std::unique_ptr<uint8_t[], FreeBytes>;
/// `size` zero bytes, or null when memory runs out.
inline HeapBytes allocate_zeroed(size_t size) {
  return HeapBytes(static_cast<uint8_t*>(std::calloc(size ? size : 1, 1)));
}
