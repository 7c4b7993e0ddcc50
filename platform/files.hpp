// File questions the standard streams cannot answer portably: whether two
// names lead to one file, and how long an open file is.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

namespace files {

/// True when both names exist and lead to the same file (the same name
/// twice, a link, a path through another folder).
bool same_file(const std::string& a, const std::string& b);

/// Size in bytes of an open, seekable stream, or -1; the position is kept.
int64_t size_of(std::FILE* file);

/// Moves an open stream to an absolute byte position.
bool seek_to(std::FILE* file, int64_t position);
/// Moves an open stream forward; false when the stream cannot seek.
bool seek_forward(std::FILE* file, int64_t count);
/// Current position of an open stream, or -1.
int64_t tell(std::FILE* file);

}  // namespace files
