#pragma once

// One logger per source file, named by its module's target.

#include "base/logging.hpp"

#include <algorithm>
#include <cstddef>
#include <string_view>

namespace halvenport::base {

// A log target spelled as a template argument.
template <std::size_t N>
struct LogTarget {
    char text[N]{};
    consteval LogTarget(const char (&name)[N]) { std::copy_n(name, N, text); }
    constexpr std::string_view view() const { return {text, N - 1}; }
};

// The logger of one target, made on first use and kept for the life of the process. A file names its
// own once: `constexpr auto log = base::module_logger<"halvenport::core::config">;`, then `log().info(...)`.
template <LogTarget target>
const Logger& module_logger() {
    static const Logger logger(target.view());
    return logger;
}

}  // namespace halvenport::base
