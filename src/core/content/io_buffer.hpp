#pragma once

#include <cstddef>
#include <span>

namespace halvenport::core::content {

// A 1 MiB scratch buffer owned by the calling thread, made once and never cleared. Reading and
// hashing thousands of small files would otherwise allocate and fault in a fresh buffer per file.
// Callers must not hold it across a call that may use it too.
std::span<std::byte> thread_io_buffer();

}  // namespace halvenport::core::content
