#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace halvenport::base {

// True when the bytes are well-formed UTF-8 (no overlongs, no surrogates, nothing above U+10FFFF).
bool is_valid_utf8(std::string_view bytes);

// The value of an environment variable when it is set and valid UTF-8.
std::optional<std::string> env_text(const char* name);

// True when the variable is set at all, even to an empty or non-UTF-8 value.
bool env_is_set(const char* name);

// Without ASCII blanks (space, tab, line feed, carriage return, form feed, vertical tab) at both ends:
// for protocol text (headers, files of our own).
std::string_view trim(std::string_view text);

// True for the code points Unicode calls white space: U+0009 to U+000D, U+0020, U+0085, U+00A0,
// U+1680, U+2000 to U+200A, U+2028, U+2029, U+202F, U+205F and U+3000.
bool is_white_space(char32_t c);

// Without Unicode white space at both ends: for what users type or paste (a no-break space included).
// Bytes that are not UTF-8 are kept as they are.
std::string_view trim_white_space(std::string_view text);

// The words between runs of Unicode white space; empty pieces are dropped, so a blank text gives none.
std::vector<std::string> split_at_white_space(std::string_view text);

// The text cut after its first `max_chars` code points (never inside one). Bytes that are not UTF-8
// count one each.
std::string_view cut_text(std::string_view text, std::size_t max_chars);

// At most `max_chars` code points: a longer text keeps its first max_chars - 1 and ends with "…".
std::string elide_text(std::string_view text, std::size_t max_chars);

// The bytes as UTF-8 text, each invalid sequence replaced by U+FFFD.
std::string decode_lossy_utf8(std::string_view bytes);

// Whether the two are equal once ASCII letters are folded to lower case (header names, URL schemes).
bool equals_ignoring_ascii_case(std::string_view a, std::string_view b);

}  // namespace halvenport::base
