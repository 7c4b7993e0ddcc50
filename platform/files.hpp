// File questions the standard streams cannot answer portably: whether two
// names lead to one file, how long a regular file is, where a file's own
// name begins in a path, and reading a stream to its end.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

namespace files {

/// True when both names exist and lead to the same file (the same name
/// twice, a link, a path through another folder).
bool same_file(const std::string& a, const std::string& b);

/// True when `name` leads (through any links) to a FIFO, a device or a
/// socket: anything there but a regular file or a folder. It is looked at
/// without being opened, since opening a FIFO waits for a writer. False
/// when nothing is there or it cannot be looked at.
bool names_special_file(const std::string& name);

/// Size in bytes of an open regular file, or -1 for anything else (a pipe,
/// a FIFO, a device, a terminal): such streams can only be read to learn
/// how long they are.
int64_t regular_file_size(std::FILE* file);

/// True for a byte that separates folders in a path: '/' everywhere, also
/// '\' and the drive letter's ':' on Windows.
bool is_separator(char c);

/// Where the file's own name begins in `path`: after its last separator.
size_t file_name_start(std::string_view path);

enum class ReadStatus { complete, failed, too_large };

/// Appends the rest of `file` to `bytes`, reading front to back and never
/// seeking; stops with too_large as soon as `bytes` holds more than `limit`
/// bytes (the one byte more is kept). A regular file is read into a buffer
/// of its own size. Running out of memory throws std::bad_alloc.
ReadStatus read_to_end(std::FILE* file, std::vector<uint8_t>& bytes, size_t limit);

}  // namespace files
