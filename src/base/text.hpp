#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace halvenport::base {

// True when the bytes are well-formed UTF-8 (no overlongs, no surrogates, nothing above U+10FFFF).
bool is_valid_utf8(std::string_view bytes);

// The value of an environment variable when it is set and valid UTF-8.
std::optional<std::string> env_text(const char* name);

// True when the variable is set at all, even to an empty or non-UTF-8 value.
bool env_is_set(const char* name);

std::string_view trim(std::string_view text);

// The bytes as UTF-8 text, each invalid sequence replaced by U+FFFD.
std::string decode_lossy_utf8(std::string_view bytes);

}  // namespace halvenport::base
