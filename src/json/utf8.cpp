/*
 * Checks, encodes, repairs and shortens UTF-8 for the JSON code. The rules for well-formed bytes
 * sit in sequence_length: is_utf8 gives up at its first 0, while to_valid_utf8 puts in a
 * replacement and goes on. append_utf8 and cut_utf8 do not validate and rely on the caller's input
 * being valid. The functions share no state.
 */
#include "json/utf8.hpp"

#include <cstdint>
#include <cstring>

namespace halvenport::json {
namespace {

// Length of the well-formed sequence at `i`, or 0 when it is ill-formed.
std::size_t sequence_length(std::string_view bytes, std::size_t i) {
    const auto at = [&](std::size_t k) { return static_cast<unsigned char>(bytes[k]); };
    const unsigned char lead = at(i);
    const std::size_t left = bytes.size() - i;
    const auto continuation = [&](std::size_t k) { return (at(k) & 0xC0) == 0x80; };
    if (lead < 0x80) return 1;
    // Leads 0xC0 and 0xC1 could only start overlong forms, so they match no range and end at the
    // final return 0, as a stray continuation byte does. In each range `left` is tested first,
    // which keeps at() inside the view when a sequence is cut short.
    if (lead >= 0xC2 && lead <= 0xDF) return left >= 2 && continuation(i + 1) ? 2 : 0;
    if (lead >= 0xE0 && lead <= 0xEF) {
        if (left < 3 || !continuation(i + 1) || !continuation(i + 2)) return 0;
        const unsigned char second = at(i + 1);
        if (lead == 0xE0 && second < 0xA0) return 0;   // overlong
        if (lead == 0xED && second >= 0xA0) return 0;  // surrogate
        return 3;
    }
    if (lead >= 0xF0 && lead <= 0xF4) {
        if (left < 4 || !continuation(i + 1) || !continuation(i + 2) || !continuation(i + 3)) return 0;
        const unsigned char second = at(i + 1);
        if (lead == 0xF0 && second < 0x90) return 0;   // overlong
        if (lead == 0xF4 && second >= 0x90) return 0;  // above U+10FFFF
        return 4;
    }
    return 0;
}

}  // namespace

bool is_utf8(std::string_view bytes) {
    std::size_t i = 0;
    const std::size_t n = bytes.size();
    while (i < n) {
        // ASCII runs are the common case: test eight bytes at a time.
        while (i + 8 <= n) {
            std::uint64_t chunk = 0;
            std::memcpy(&chunk, bytes.data() + i, 8);
            // The mask picks the top bit of each byte, so the test does not depend on byte order.
            // A chunk with a non-ASCII byte goes to sequence_length, which advances by one
            // character before the eight-byte test is tried again.
            if (chunk & 0x8080808080808080ULL) break;
            i += 8;
        }
        if (i >= n) break;
        const std::size_t length = sequence_length(bytes, i);
        if (length == 0) return false;
        i += length;
    }
    return true;
}

void append_utf8(std::string& out, char32_t code) {
    if (code < 0x80) {
        out += static_cast<char>(code);
    } else if (code < 0x800) {
        out += static_cast<char>(0xC0 | (code >> 6));
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else if (code < 0x10000) {
        // U+20AC gives 0xE2 0x82 0xAC: the top 4 bits, then two groups of 6.
        out += static_cast<char>(0xE0 | (code >> 12));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (code >> 18));
        out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    }
}

std::string to_valid_utf8(std::string_view bytes) {
    std::string out;
    out.reserve(bytes.size());
    std::size_t i = 0;
    while (i < bytes.size()) {
        const std::size_t length = sequence_length(bytes, i);
        if (length == 0) {
            out += "\xEF\xBF\xBD";
            // Only one byte is skipped, so a truncated three-byte sequence such as E2 82 becomes
            // two replacement characters, and a valid character right after a bad byte is kept.
            ++i;
        } else {
            out.append(bytes.substr(i, length));
            i += length;
        }
    }
    return out;
}

void cut_utf8(std::string& text, std::size_t max_chars) {
    if (text.size() <= max_chars) return;  // fewer bytes than the limit: fewer code points too
    std::size_t seen = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        // Continuation bytes are not counted, so the cut lands on the first byte of a character.
        // With "aéb" (61 C3 A9 62) and a limit of 2, the loop reaches 62 with seen at 2 and
        // resizes to 3 bytes. A limit of 0 empties the text.
        if ((static_cast<unsigned char>(text[i]) & 0xC0) == 0x80) continue;
        if (seen == max_chars) {
            text.resize(i);
            return;
        }
        ++seen;
    }
}

}  // namespace halvenport::json
