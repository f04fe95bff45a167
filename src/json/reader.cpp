#include "json/reader.hpp"

#include <array>
#include <charconv>
#include <cmath>
#include <limits>
#include <system_error>

#include "json/utf8.hpp"
#include "json/writer.hpp"

namespace halvenport::json {
namespace {

// Bytes that end the fast scan of a string: the quote, the backslash and the control characters.
constexpr std::array<bool, 256> kStringStop = [] {
    std::array<bool, 256> table{};
    for (int c = 0; c < 0x20; ++c) table[c] = true;
    table['"'] = true;
    table['\\'] = true;
    return table;
}();

bool is_digit(int c) {
    return c >= '0' && c <= '9';
}

int hex_value(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// from_chars reports out of range for overflow and underflow alike; the sign of the decimal magnitude
// tells them apart so an underflow reads as zero, as an exact conversion would round it.
bool magnitude_overflows(std::string_view digits) {
    std::size_t i = 0;
    if (i < digits.size() && digits[i] == '-') ++i;
    long long magnitude = 0;
    bool seen_nonzero = false;
    for (; i < digits.size() && is_digit(digits[i]); ++i) {
        if (digits[i] != '0') seen_nonzero = true;
        if (seen_nonzero) ++magnitude;
    }
    if (i < digits.size() && digits[i] == '.') {
        for (++i; i < digits.size() && is_digit(digits[i]); ++i) {
            if (seen_nonzero) break;
            if (digits[i] != '0') {
                seen_nonzero = true;
                break;
            }
            --magnitude;
        }
        while (i < digits.size() && is_digit(digits[i])) ++i;
    }
    long long exponent = 0;
    if (i < digits.size() && (digits[i] == 'e' || digits[i] == 'E')) {
        ++i;
        bool negative = false;
        if (i < digits.size() && (digits[i] == '+' || digits[i] == '-')) negative = digits[i++] == '-';
        for (; i < digits.size() && is_digit(digits[i]); ++i) {
            if (exponent < 1'000'000'000) exponent = exponent * 10 + (digits[i] - '0');
        }
        if (negative) exponent = -exponent;
    }
    return magnitude + exponent > 0;
}

// "\u{x}": lower-case hex without leading zeros.
void append_code_escape(std::string& out, unsigned code) {
    constexpr std::string_view hex = "0123456789abcdef";
    out += "\\u{";
    if (code >= 16) out += hex[code >> 4];
    out += hex[code & 0xf];
    out += '}';
}

}  // namespace

std::string format_float_for_message(double value) {
    if (std::isfinite(value)) return format_float_positional(value);
    std::array<char, 16> buffer{};
    const auto [end, ec] = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value);
    return ec == std::errc{} ? std::string(buffer.data(), end) : std::string("0");
}

std::string quote_for_message(std::string_view text) {
    std::string out;
    out.reserve(text.size() + 2);
    out += '"';
    std::size_t i = 0;
    while (i < text.size()) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (c == '"') {
            out += "\\\"";
        } else if (c == '\\') {
            out += "\\\\";
        } else if (c == '\t') {
            out += "\\t";
        } else if (c == '\r') {
            out += "\\r";
        } else if (c == '\n') {
            out += "\\n";
        } else if (c < 0x20 || c == 0x7f) {
            append_code_escape(out, c);
        } else if (c == 0xc2 && i + 1 < text.size() && static_cast<unsigned char>(text[i + 1]) < 0xa0) {
            // C1 control characters (U+0080 to U+009F).
            append_code_escape(out, static_cast<unsigned char>(text[i + 1]));
            ++i;
        } else {
            out += static_cast<char>(c);
        }
        ++i;
    }
    out += '"';
    return out;
}

std::string Number::describe() const {
    switch (type) {
        case Type::unsigned_integer:
            return "integer `" + std::to_string(u) + "`";
        case Type::signed_integer:
            return "integer `" + std::to_string(i) + "`";
        case Type::floating:
            break;
    }
    return "floating point `" + format_float_for_message(f) + "`";
}

std::string JsonReadError::to_string() const {
    return message + " at line " + std::to_string(line) + " column " + std::to_string(column);
}

Reader::Reader(std::string_view text, ReadOptions options)
    : m_text(text),
      m_end(text.size()),
      m_options(options),
      m_remaining_depth(options.count_skipped_depth ? 129 : 128) {}

bool Reader::error_at(std::size_t offset, std::string message) {
    if (!m_error_offset) {
        m_error_offset = offset;
        m_error_message = std::move(message);
    }
    return false;
}

JsonReadError Reader::take_error() const {
    JsonReadError error;
    error.message = m_error_message;
    const std::size_t offset = m_error_offset.value_or(0);
    const std::string_view before = m_text.substr(0, offset);
    const std::size_t last_newline = before.rfind('\n');
    const std::size_t line_start = last_newline == std::string_view::npos ? 0 : last_newline + 1;
    std::size_t lines = 1;
    for (std::size_t i = 0; i < line_start; ++i) lines += m_text[i] == '\n' ? 1 : 0;
    error.line = lines;
    error.column = offset - line_start;
    return error;
}

bool Reader::invalid_type(std::string_view expected) {
    std::string found;
    switch (peek()) {
        case 'n':
            eat();
            if (!parse_ident("ull")) return false;
            found = "null";
            break;
        case 't':
            eat();
            if (!parse_ident("rue")) return false;
            found = "boolean `true`";
            break;
        case 'f':
            eat();
            if (!parse_ident("alse")) return false;
            found = "boolean `false`";
            break;
        case '-':
        case '0':
        case '1':
        case '2':
        case '3':
        case '4':
        case '5':
        case '6':
        case '7':
        case '8':
        case '9': {
            Number number;
            if (!parse_number(number)) return false;
            found = number.describe();
            break;
        }
        case '"': {
            eat();
            std::string scratch;
            std::string_view text;
            if (!parse_string(scratch, text)) return false;
            found = "string " + quote_for_message(text);
            break;
        }
        case '[':
            found = "sequence";
            break;
        case '{':
            found = "map";
            break;
        default:
            return peek_error("expected value");
    }
    return error("invalid type: " + found + ", expected " + std::string(expected));
}

bool Reader::invalid_value(const Number& found, std::string_view expected) {
    return error("invalid value: " + found.describe() + ", expected " + std::string(expected));
}

bool Reader::parse_ident(std::string_view rest) {
    for (const char expected : rest) {
        if (m_pos >= m_end) return error("EOF while parsing a value");
        const char c = m_text[m_pos++];
        if (c != expected) return error("expected ident");
    }
    return true;
}

bool Reader::read_string_into(std::string& out) {
    eat();
    std::string_view text;
    if (!parse_string(out, text)) return false;
    if (text.data() != out.data()) out.assign(text);
    return true;
}

bool Reader::parse_string(std::string& scratch, std::string_view& out) {
    std::size_t start = m_pos;
    bool copied = false;
    const char* data = m_text.data();
    for (;;) {
        while (m_pos < m_end && !kStringStop[static_cast<unsigned char>(data[m_pos])]) ++m_pos;
        if (m_pos >= m_end) return error("EOF while parsing a string");
        const char c = data[m_pos];
        if (c == '"') {
            std::string_view content;
            if (copied) {
                scratch.append(data + start, m_pos - start);
                content = scratch;
            } else {
                content = m_text.substr(start, m_pos - start);
            }
            ++m_pos;
            if (!is_utf8(content)) return error("invalid unicode code point");
            out = content;
            return true;
        }
        if (c == '\\') {
            if (!copied) {
                scratch.clear();
                copied = true;
            }
            scratch.append(data + start, m_pos - start);
            ++m_pos;
            if (!parse_escape(scratch)) return false;
            start = m_pos;
            continue;
        }
        ++m_pos;
        return error("control character (\\u0000-\\u001F) found while parsing a string");
    }
}

bool Reader::parse_escape(std::string& scratch) {
    if (m_pos >= m_end) return error("EOF while parsing a string");
    const char c = m_text[m_pos++];
    switch (c) {
        case '"':
            scratch += '"';
            return true;
        case '\\':
            scratch += '\\';
            return true;
        case '/':
            scratch += '/';
            return true;
        case 'b':
            scratch += '\b';
            return true;
        case 'f':
            scratch += '\f';
            return true;
        case 'n':
            scratch += '\n';
            return true;
        case 'r':
            scratch += '\r';
            return true;
        case 't':
            scratch += '\t';
            return true;
        case 'u':
            return parse_unicode_escape(scratch);
        default:
            return error("invalid escape");
    }
}

bool Reader::decode_hex_escape(std::uint16_t& out) {
    if (m_end - m_pos < 4) {
        m_pos = m_end;
        return error("EOF while parsing a string");
    }
    int value = 0;
    bool valid = true;
    for (int k = 0; k < 4; ++k) {
        const int digit = hex_value(m_text[m_pos + k]);
        valid = valid && digit >= 0;
        value = value * 16 + (digit < 0 ? 0 : digit);
    }
    m_pos += 4;
    if (!valid) return error("invalid escape");
    out = static_cast<std::uint16_t>(value);
    return true;
}

bool Reader::parse_unicode_escape(std::string& scratch) {
    std::uint16_t first = 0;
    if (!decode_hex_escape(first)) return false;
    if (first >= 0xDC00 && first <= 0xDFFF) return error("lone leading surrogate in hex escape");
    if (first < 0xD800 || first > 0xDBFF) {
        append_utf8(scratch, first);
        return true;
    }
    // A leading surrogate must be followed by an escaped trailing one.
    for (const char expected : {'\\', 'u'}) {
        if (m_pos >= m_end) return error("EOF while parsing a string");
        const char c = m_text[m_pos++];
        if (c != expected) return error("unexpected end of hex escape");
    }
    std::uint16_t second = 0;
    if (!decode_hex_escape(second)) return false;
    if (second < 0xDC00 || second > 0xDFFF) return error("lone leading surrogate in hex escape");
    const char32_t code =
        ((static_cast<char32_t>(first) - 0xD800) << 10 | (static_cast<char32_t>(second) - 0xDC00)) + 0x10000;
    append_utf8(scratch, code);
    return true;
}

bool Reader::parse_number(Number& out, Overflow overflow) {
    const std::size_t start = m_pos;
    const bool negative = peek() == '-';
    if (negative) eat();
    if (m_pos >= m_end) return error("EOF while parsing a value");
    const char first = m_text[m_pos++];
    std::uint64_t significand = 0;
    bool overflowed = false;
    if (first == '0') {
        if (is_digit(peek())) return peek_error("invalid number");
    } else if (first >= '1' && first <= '9') {
        significand = static_cast<std::uint64_t>(first - '0');
        while (m_pos < m_end && is_digit(m_text[m_pos])) {
            const auto digit = static_cast<std::uint64_t>(m_text[m_pos] - '0');
            if (!overflowed) {
                if (significand > (std::numeric_limits<std::uint64_t>::max() - digit) / 10) {
                    overflowed = true;
                } else {
                    significand = significand * 10 + digit;
                }
            }
            ++m_pos;
        }
    } else {
        return error("invalid number");
    }
    const int next = peek();
    if (next == '.' || next == 'e' || next == 'E' || overflowed)
        return parse_number_tail(out, negative, start, overflow);
    if (!negative) {
        out.type = Number::Type::unsigned_integer;
        out.u = significand;
        return true;
    }
    // "-0" and anything below the signed range read as floating point.
    if (significand == 0 || significand > (std::uint64_t{1} << 63)) {
        out.type = Number::Type::floating;
        out.f = -static_cast<double>(significand);
        return true;
    }
    out.type = Number::Type::signed_integer;
    out.i = static_cast<std::int64_t>(0 - significand);
    return true;
}

bool Reader::parse_number_tail(Number& out, bool negative, std::size_t start, Overflow overflow) {
    if (peek() == '.') {
        eat();
        bool any_digit = false;
        while (is_digit(peek())) {
            eat();
            any_digit = true;
        }
        if (!any_digit) return peek() < 0 ? peek_error("EOF while parsing a value") : peek_error("invalid number");
    }
    if (peek() == 'e' || peek() == 'E') {
        eat();
        if (peek() == '+' || peek() == '-') eat();
        if (m_pos >= m_end) return error("EOF while parsing a value");
        if (!is_digit(m_text[m_pos++])) return error("invalid number");
        while (is_digit(peek())) eat();
    }
    const std::string_view digits = m_text.substr(start, m_pos - start);
    double value = 0.0;
    const auto [ptr, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
    if (ec == std::errc::result_out_of_range) {
        const bool overflows = magnitude_overflows(digits);
        if (overflows && overflow == Overflow::fail) return error("number out of range");
        const double magnitude = overflows ? std::numeric_limits<double>::infinity() : 0.0;
        value = negative ? -magnitude : magnitude;
    } else if (ec != std::errc{} || !std::isfinite(value)) {
        return error("number out of range");
    }
    out.type = Number::Type::floating;
    out.f = value;
    return true;
}

bool Reader::parse_colon() {
    const int c = skip_whitespace();
    if (c == ':') {
        eat();
        return true;
    }
    if (c < 0) return peek_error("EOF while parsing an object");
    return peek_error("expected `:`");
}

bool Reader::end_seq() {
    const int c = skip_whitespace();
    if (c == ']') {
        eat();
        return true;
    }
    if (c == ',') {
        eat();
        if (skip_whitespace() == ']') return peek_error("trailing comma");
        return peek_error("trailing characters");
    }
    if (c < 0) return peek_error("EOF while parsing a list");
    return peek_error("trailing characters");
}

bool Reader::finish() {
    if (skip_whitespace() >= 0) return peek_error("trailing characters");
    return true;
}

bool Reader::ignore_string() {
    const char* data = m_text.data();
    for (;;) {
        while (m_pos < m_end && !kStringStop[static_cast<unsigned char>(data[m_pos])]) ++m_pos;
        if (m_pos >= m_end) return error("EOF while parsing a string");
        const char c = data[m_pos++];
        if (c == '"') return true;
        if (c != '\\') return error("control character (\\u0000-\\u001F) found while parsing a string");
        if (m_pos >= m_end) return error("EOF while parsing a string");
        switch (data[m_pos++]) {
            case '"':
            case '\\':
            case '/':
            case 'b':
            case 'f':
            case 'n':
            case 'r':
            case 't':
                break;
            case 'u': {
                // A skipped string is not decoded, so a lone surrogate is not an error here.
                std::uint16_t unit = 0;
                if (!decode_hex_escape(unit)) return false;
                break;
            }
            default:
                return error("invalid escape");
        }
    }
}

bool Reader::ignore_number() {
    const int first = m_pos < m_end ? static_cast<unsigned char>(m_text[m_pos]) : 0;
    if (first == '0') {
        eat();
        if (is_digit(peek())) return peek_error("invalid number");
    } else if (first >= '1' && first <= '9') {
        eat();
        while (is_digit(peek())) eat();
    } else {
        if (m_pos < m_end) eat();
        return error("invalid number");
    }
    if (peek() == '.') {
        eat();
        bool any_digit = false;
        while (is_digit(peek())) {
            eat();
            any_digit = true;
        }
        if (!any_digit) return peek_error("invalid number");
    }
    if (peek() == 'e' || peek() == 'E') {
        eat();
        if (peek() == '+' || peek() == '-') eat();
        const int digit = m_pos < m_end ? static_cast<unsigned char>(m_text[m_pos]) : 0;
        if (m_pos < m_end) eat();
        if (!is_digit(digit)) return error("invalid number");
        while (is_digit(peek())) eat();
    }
    return true;
}

bool Reader::ignore_value() {
    // The open containers, innermost last; skipping needs no recursion however deep the value is.
    std::string enclosing;
    const bool count_depth = m_options.count_skipped_depth;
    for (;;) {
        const int c = skip_whitespace();
        if (c < 0) return peek_error("EOF while parsing a value");
        bool opened = false;
        switch (c) {
            case 'n':
                eat();
                if (!parse_ident("ull")) return false;
                break;
            case 't':
                eat();
                if (!parse_ident("rue")) return false;
                break;
            case 'f':
                eat();
                if (!parse_ident("alse")) return false;
                break;
            case '-':
                eat();
                if (!ignore_number()) return false;
                break;
            case '"':
                eat();
                if (!ignore_string()) return false;
                break;
            case '[':
            case '{':
                if (count_depth && !enter()) return false;
                eat();
                enclosing += static_cast<char>(c);
                opened = true;
                break;
            default:
                if (!is_digit(c)) return peek_error("expected value");
                if (!ignore_number()) return false;
                break;
        }

        // After a value or an opening bracket: close what ends here, then find the next value.
        bool accept_comma = !opened;
        for (;;) {
            if (enclosing.empty()) return true;
            const char frame = enclosing.back();
            const int next = skip_whitespace();
            if (next < 0) return peek_error(frame == '[' ? "EOF while parsing a list" : "EOF while parsing an object");
            if (next == ',' && accept_comma) {
                eat();
                break;
            }
            if ((next == ']' && frame == '[') || (next == '}' && frame == '{')) {
                eat();
                enclosing.pop_back();
                if (count_depth) leave();
                accept_comma = true;
                continue;
            }
            if (accept_comma) return peek_error(frame == '[' ? "expected `,` or `]`" : "expected `,` or `}`");
            break;
        }
        if (enclosing.back() == '{') {
            const int quote = skip_whitespace();
            if (quote < 0) return peek_error("EOF while parsing an object");
            if (quote != '"') return peek_error("key must be a string");
            eat();
            if (!ignore_string()) return false;
            if (!parse_colon()) return false;
        }
    }
}

}  // namespace halvenport::json
