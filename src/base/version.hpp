#pragma once

#include <string_view>

namespace halvenport::base {

// Shown after the letter v in the main window and carried by the first log line.
inline constexpr std::string_view kVersion = "0.3.19";

}  // namespace halvenport::base
