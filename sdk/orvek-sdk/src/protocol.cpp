/*
 * Encodes client and server messages as newline-ended JSON lines, decodes them, and trims, counts
 * and cuts UTF-8 text by character rather than by byte. The text helpers expect valid UTF-8 and
 * find character borders by the 10xxxxxx pattern of continuation bytes. The views they return
 * point into the caller's text.
 */
#include "orvek/protocol.hpp"

#include "decode.hpp"
#include "fields.hpp"

#include <tuple>
#include <type_traits>

namespace orvek {

namespace {

// The scalar value starting at `bytes[at]` of valid UTF-8 text, and its length.
std::pair<char32_t, std::size_t> decode_at(std::string_view bytes, std::size_t at) {
    const auto b0 = static_cast<unsigned char>(bytes[at]);
    const auto next = [&](std::size_t i) {
        return static_cast<char32_t>(static_cast<unsigned char>(bytes[at + i]) & 0x3F);
    };
    // The first byte tells the length and the others add six bits each: C3 A9 gives (3 << 6) |
    // 0x29 = 0xE9. The following bytes are read unchecked, so the text must not be cut off in
    // mid-character.
    if (b0 < 0x80) return {b0, 1};
    if (b0 < 0xE0) return {(static_cast<char32_t>(b0 & 0x1F) << 6) | next(1), 2};
    if (b0 < 0xF0) return {(static_cast<char32_t>(b0 & 0x0F) << 12) | (next(1) << 6) | next(2), 3};
    return {(static_cast<char32_t>(b0 & 0x07) << 18) | (next(1) << 12) | (next(2) << 6) | next(3), 4};
}

bool is_white_space(char32_t c) {
    return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
           (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F || c == 0x3000;
}

bool is_continuation(char c) {
    return (static_cast<unsigned char>(c) & 0xC0) == 0x80;
}

}  // namespace

std::string encode_client_message(const ClientMessage& message) {
    std::string line = json::write_json(message);
    line += '\n';
    return line;
}

std::string write_sdk_server_message(const ServerMessage& message) {
    std::string line = json::write_json(message);
    line += '\n';
    return line;
}

std::optional<ClientMessage> decode_client_message(std::string_view line, DecodeError* error) {
    return decode::decode_line<ClientMessage>(line, error);
}

std::optional<ServerMessage> decode_server_message(std::string_view line, DecodeError* error) {
    return decode::decode_line<ServerMessage>(line, error);
}

std::string_view trim_whitespace(std::string_view text) {
    std::size_t begin = 0;
    while (begin < text.size()) {
        const auto [c, length] = decode_at(text, begin);
        if (!is_white_space(c)) break;
        begin += length;
    }
    std::size_t end = text.size();
    while (end > begin) {
        // Walks back over continuation bytes to where the last character starts, as decode_at
        // needs a first byte.
        std::size_t start = end - 1;
        while (start > begin && is_continuation(text[start])) --start;
        if (!is_white_space(decode_at(text, start).first)) break;
        end = start;
    }
    return text.substr(begin, end - begin);
}

std::size_t count_chars(std::string_view text) {
    std::size_t count = 0;
    for (const char c : text) count += is_continuation(c) ? 0 : 1;
    return count;
}

std::string_view first_chars(std::string_view text, std::size_t limit) {
    std::size_t seen = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (is_continuation(text[i])) continue;
        // Cuts before the first byte of the character past the limit, so none is split: of the
        // four bytes of "aéb", a limit of 2 keeps three.
        if (seen == limit) return text.substr(0, i);
        ++seen;
    }
    return text;
}

}  // namespace orvek
