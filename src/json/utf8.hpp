#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace halvenport::json {

// True when the bytes are well-formed UTF-8: no overlong forms, no surrogates, nothing above U+10FFFF.
bool is_utf8(std::string_view bytes);

// Appends the UTF-8 form of a code point (the caller passes a valid scalar value).
void append_utf8(std::string& out, char32_t code);

// Cuts well-formed UTF-8 after its first `max_chars` code points.
void cut_utf8(std::string& text, std::size_t max_chars);

// The bytes with every ill-formed sequence replaced by U+FFFD.
std::string to_valid_utf8(std::string_view bytes);

}  // namespace halvenport::json
