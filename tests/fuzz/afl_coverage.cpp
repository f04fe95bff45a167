// Coverage for AFL++ from g++'s own instrumentation. Code built with -fsanitize-coverage=trace-pc calls
// this hook at the start of every basic block; the block's address, as an offset into the program so that
// it is the same in every run, is folded to a location and handed to AFL++'s runtime, which records the
// edge from the previous location in the map afl-fuzz reads.

#include <cstdint>

extern "C" {
void __afl_trace(std::uint32_t location);
// Set by the linker at the program's first byte.
extern const char __executable_start;

[[gnu::no_sanitize_coverage, gnu::no_sanitize("address", "undefined")]] void __sanitizer_cov_trace_pc() {
    const auto offset = reinterpret_cast<std::uintptr_t>(__builtin_return_address(0)) -
                        reinterpret_cast<std::uintptr_t>(&__executable_start);
    // Fibonacci hashing: the top 16 bits index AFL++'s default 64 KiB map.
    __afl_trace(static_cast<std::uint32_t>((static_cast<std::uint64_t>(offset) * 0x9E3779B97F4A7C15ULL) >> 48));
}
}
