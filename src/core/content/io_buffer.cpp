/*
 * Gives each thread its own uninitialised heap block, allocated on that thread's first call and
 * freed when it exits.
 */
#include "core/content/io_buffer.hpp"

#include <memory>

namespace halvenport::core::content {

std::span<std::byte> thread_io_buffer() {
    constexpr std::size_t kSize = 1 << 20;
    thread_local std::unique_ptr<std::byte[]> buffer = std::make_unique_for_overwrite<std::byte[]>(kSize);
    return {buffer.get(), kSize};
}

}  // namespace halvenport::core::content
