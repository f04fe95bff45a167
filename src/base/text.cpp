/*
 * Walks text one UTF-8 sequence at a time, which lets validation, lossy decoding, trimming,
 * splitting and cutting agree on where a character ends. One helper measures the sequence at the
 * front, and a second builds on it to give the code point. Where a sequence is malformed, one byte
 * is consumed on its own, so the loops move forward on any input. The functions that return a
 * string_view point into the caller's text and must not outlive it.
 */
#include "base/text.hpp"

#include <algorithm>
#include <cstdlib>
#include <utility>

namespace halvenport::base {

namespace {

// Length of the well-formed UTF-8 sequence at the start of `bytes`, or 0 when it is not one.
std::size_t valid_sequence_length(std::string_view bytes) {
    // Reads the first byte unchecked, so `bytes` must not be empty; the loops that call this test
    // for that.
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
    const unsigned char c = p[0];
    if (c < 0x80) return 1;
    std::size_t extra = 0;
    char32_t cp = 0;
    char32_t min = 0;
    if ((c & 0xE0) == 0xC0) {
        // `min` is the smallest value that needs this length. C0 AF decodes to 0x2F, below 0x80,
        // so it is refused as overlong.
        extra = 1, cp = c & 0x1F, min = 0x80;
    } else if ((c & 0xF0) == 0xE0) {
        extra = 2, cp = c & 0x0F, min = 0x800;
    } else if ((c & 0xF8) == 0xF0) {
        extra = 3, cp = c & 0x07, min = 0x10000;
    } else {
        return 0;
    }
    // A sequence cut off by the end of the text is refused before its missing bytes are read.
    if (bytes.size() <= extra) return 0;
    for (std::size_t i = 1; i <= extra; ++i) {
        if ((p[i] & 0xC0) != 0x80) return 0;
        cp = (cp << 6) | (p[i] & 0x3F);
    }
    if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return 0;
    return extra + 1;
}

// The code point at the start of `bytes` and its length; a byte that starts no sequence stands alone
// (with a value no white space has).
std::pair<char32_t, std::size_t> code_point_at(std::string_view bytes) {
    const std::size_t n = valid_sequence_length(bytes);
    if (n == 0) return {0xFFFD, 1};
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
    if (n == 1) return {p[0], 1};
    char32_t cp = p[0] & (n == 2 ? 0x1F : n == 3 ? 0x0F : 0x07);
    for (std::size_t i = 1; i < n; ++i) cp = (cp << 6) | (p[i] & 0x3F);
    return {cp, n};
}

}  // namespace

bool is_valid_utf8(std::string_view bytes) {
    while (!bytes.empty()) {
        const std::size_t n = valid_sequence_length(bytes);
        if (n == 0) return false;
        bytes.remove_prefix(n);
    }
    return true;
}

std::string decode_lossy_utf8(std::string_view bytes) {
    std::string text;
    text.reserve(bytes.size());
    while (!bytes.empty()) {
        const std::size_t n = valid_sequence_length(bytes);
        if (n == 0) {
            // One byte is dropped per replacement, so a cut sequence such as E2 82 at the end
            // gives two U+FFFD.
            text += "\xEF\xBF\xBD";
            bytes.remove_prefix(1);
        } else {
            text.append(bytes.substr(0, n));
            bytes.remove_prefix(n);
        }
    }
    return text;
}

std::optional<std::string> env_text(const char* name) {
    const char* value = std::getenv(name);
    if (value == nullptr || !is_valid_utf8(value)) return std::nullopt;
    return std::string(value);
}

bool env_is_set(const char* name) {
    return std::getenv(name) != nullptr;
}

std::string_view trim(std::string_view text) {
    constexpr std::string_view ws = " \t\n\r\f\v";
    const auto first = text.find_first_not_of(ws);
    if (first == std::string_view::npos) return {};
    const auto last = text.find_last_not_of(ws);
    return text.substr(first, last - first + 1);
}

bool is_white_space(char32_t c) {
    return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
           (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F || c == 0x3000;
}

std::string_view trim_white_space(std::string_view text) {
    // Forwards: drop leading white space.
    while (!text.empty()) {
        const auto [cp, n] = code_point_at(text);
        if (!is_white_space(cp)) break;
        text.remove_prefix(n);
    }
    // Backwards: the last code point starts at the last byte that is no continuation byte.
    while (!text.empty()) {
        std::size_t start = text.size() - 1;
        // Steps back over at most three continuation bytes, as no valid sequence has more.
        while (start > 0 && text.size() - start < 4 && (static_cast<unsigned char>(text[start]) & 0xC0) == 0x80)
            --start;
        const std::string_view last = text.substr(start);
        const auto [cp, n] = code_point_at(last);
        // The sequence must reach the end of the text. For a space followed by a stray 0x80,
        // `last` holds both bytes but the space takes only one; without the size test the stray
        // byte would be cut off as if it were the space.
        if (n != last.size() || !is_white_space(cp)) break;
        text.remove_suffix(n);
    }
    return text;
}

std::vector<std::string> split_at_white_space(std::string_view text) {
    std::vector<std::string> words;
    std::size_t word_start = 0;
    std::size_t pos = 0;
    while (pos < text.size()) {
        const auto [cp, n] = code_point_at(text.substr(pos));
        if (is_white_space(cp)) {
            // In a run of white space `pos` equals `word_start`, so no empty word is added.
            if (pos > word_start) words.emplace_back(text.substr(word_start, pos - word_start));
            word_start = pos + n;
        }
        pos += n;
    }
    if (pos > word_start) words.emplace_back(text.substr(word_start));
    return words;
}

std::string_view cut_text(std::string_view text, std::size_t max_chars) {
    std::size_t pos = 0;
    for (std::size_t count = 0; pos < text.size() && count < max_chars; ++count)
        pos += code_point_at(text.substr(pos)).second;
    return text.substr(0, pos);
}

std::string elide_text(std::string_view text, std::size_t max_chars) {
    if (max_chars == 0) return {};
    const std::string_view head = cut_text(text, max_chars);
    if (head.size() == text.size()) return std::string(text);
    // With max_chars 3, "abcd" gives the head "abc", which is cut again to "ab" to make room for
    // the ellipsis.
    std::string out(cut_text(head, max_chars - 1));
    out += "…";
    return out;
}

bool equals_ignoring_ascii_case(std::string_view a, std::string_view b) {
    const auto lower = [](char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; };
    // The sizes are compared first because std::equal reads as many characters from `b` as `a`
    // has.
    return a.size() == b.size() &&
           std::equal(a.begin(), a.end(), b.begin(), [&](char x, char y) { return lower(x) == lower(y); });
}

}  // namespace halvenport::base
