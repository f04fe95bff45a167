/*
 * Builds JSON text in a single string, adding commas, indentation and escapes as the calls arrive.
 * Each open array or object has a Frame on m_stack; before_value and key look at its has_members
 * to decide on a comma, and close removes it. Inside an object a value has to follow a key call,
 * because values there write no separator themselves. Strings are checked as UTF-8 before they are
 * escaped, and doubles go through place_shortest_digits, which both public format functions share.
 */
#include "json/writer.hpp"

#include <array>
#include <charconv>
#include <cmath>

#include "json/utf8.hpp"

namespace halvenport::json {
namespace {

void append_escaped(std::string& out, std::string_view text) {
    constexpr std::string_view hex = "0123456789abcdef";
    out += '"';
    // `run` is the start of the bytes not yet copied, so plain stretches are appended in one
    // piece. For a"b, the quote at index 1 copies "a", writes \" and sets run to 2; the append
    // after the loop adds "b".
    std::size_t run = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (c >= 0x20 && c != '"' && c != '\\') continue;
        out.append(text.data() + run, i - run);
        run = i + 1;
        switch (c) {
            case '"':
                out += "\\\"";
                break;
            case '\\':
                out += "\\\\";
                break;
            case '\b':
                out += "\\b";
                break;
            case '\f':
                out += "\\f";
                break;
            case '\n':
                out += "\\n";
                break;
            case '\r':
                out += "\\r";
                break;
            case '\t':
                out += "\\t";
                break;
            default:
                out += "\\u00";
                out += hex[c >> 4];
                out += hex[c & 0xf];
                break;
        }
    }
    out.append(text.data() + run, text.size() - run);
    out += '"';
}

void append_text(std::string& out, std::string_view text) {
    // Well-formed text, the usual case, is escaped straight from the view; a repaired copy is made
    // only when the check fails.
    if (is_utf8(text)) {
        append_escaped(out, text);
    } else {
        append_escaped(out, to_valid_utf8(text));
    }
}

}  // namespace

namespace {

// The shortest digits that read back as the same finite double, placed around the decimal point; past
// the writer's range they take exponent form unless `positional`.
std::string place_shortest_digits(double value, bool positional) {
    if (value == 0.0) return std::signbit(value) ? "-0.0" : "0.0";
    // The shortest scientific form of a double takes at most 24 characters, as in
    // -1.7976931348623157e+308, so the buffer always has room.
    std::array<char, 64> buffer{};
    const auto result =
        std::to_chars(buffer.data(), buffer.data() + buffer.size(), value, std::chars_format::scientific);
    const std::string_view text(buffer.data(), static_cast<std::size_t>(result.ptr - buffer.data()));
    // "-d.ddde±XX": split into sign, digits and the decimal exponent of the first digit.
    std::size_t i = 0;
    std::string out;
    if (text[i] == '-') {
        out += '-';
        ++i;
    }
    const std::size_t e = text.find('e');
    std::string digits;
    for (; i < e; ++i) {
        if (text[i] != '.') digits += text[i];
    }
    int exponent = 0;
    // std::from_chars does not accept a leading '+', so it is stepped over, while a '-' is left
    // for it to parse.
    std::from_chars(text.data() + e + (text[e + 1] == '+' ? 2 : 1), text.data() + text.size(), exponent);
    const int length = static_cast<int>(digits.size());
    // For 1.5e-7 the digits are "15" and the exponent is -7, so point is -6: six zeros would stand
    // between the decimal point and the digits.
    const int point = exponent + 1;  // digits before the decimal point
    // Whole numbers are padded with zeros up to the point. 1e15 has point 16 and gives
    // 1000000000000000.0; 1e16 has point 17 and, unless positional, falls through to the exponent
    // form as 1e16.
    if (point >= length && (positional || point <= 16)) {
        out += digits;
        out.append(static_cast<std::size_t>(point - length), '0');
        out += ".0";
    } else if (point > 0 && (positional || point <= 16)) {
        // The point falls inside the digits: 12.5 has digits "125" and point 2.
        out += digits.substr(0, static_cast<std::size_t>(point));
        out += '.';
        out += digits.substr(static_cast<std::size_t>(point));
    } else if (point <= 0 && (positional || point > -5)) {
        // 0.00001 has point -4 and is still written out; 0.000001 has point -5 and becomes 1e-6
        // unless positional.
        out += "0.";
        out.append(static_cast<std::size_t>(-point), '0');
        out += digits;
    } else {
        out += digits[0];
        if (length > 1) {
            out += '.';
            out += digits.substr(1);
        }
        out += 'e';
        out += std::to_string(point - 1);
    }
    return out;
}

}  // namespace

std::string format_float(double value) {
    // JSON has no infinity or NaN, and the digit placement needs the 'e' that their text lacks.
    if (!std::isfinite(value)) return "null";
    return place_shortest_digits(value, false);
}

std::string format_float_positional(double value) {
    return place_shortest_digits(value, true);
}

void Writer::newline_and_indent(std::size_t level) {
    m_out += '\n';
    m_out.append(level * 2, ' ');
}

void Writer::before_value() {
    // At the top level there is nothing to separate, and in an object key() has already written
    // the comma and indentation.
    if (m_stack.empty() || m_stack.back().is_object) return;
    Frame& frame = m_stack.back();
    if (frame.has_members) m_out += ',';
    frame.has_members = true;
    if (m_options.pretty) newline_and_indent(m_stack.size());
}

void Writer::begin_object() {
    before_value();
    m_out += '{';
    // The frame is pushed after before_value(), so the comma is decided by the enclosing container
    // and not by the new one.
    m_stack.push_back({false, true});
}

void Writer::begin_array() {
    before_value();
    m_out += '[';
    m_stack.push_back({false, false});
}

void Writer::key(std::string_view name) {
    // Needs an open object: the top frame is used without a check for an empty stack.
    Frame& frame = m_stack.back();
    if (frame.has_members) m_out += ',';
    frame.has_members = true;
    if (m_options.pretty) newline_and_indent(m_stack.size());
    append_text(m_out, name);
    m_out += m_options.pretty ? ": " : ":";
}

void Writer::close(char bracket) {
    const bool had_members = m_stack.back().has_members;
    m_stack.pop_back();
    // After the pop the stack size is the level of the container itself, so the bracket lines up
    // with the line that opened it. An empty container skips this and stays {} or [] in pretty
    // output.
    if (m_options.pretty && had_members) newline_and_indent(m_stack.size());
    m_out += bracket;
}

void Writer::end_object() {
    close('}');
}
void Writer::end_array() {
    close(']');
}

void Writer::null() {
    before_value();
    m_out += "null";
}

void Writer::boolean(bool value) {
    before_value();
    m_out += value ? "true" : "false";
}

void Writer::unsigned_integer(std::uint64_t value) {
    before_value();
    // The longest 64-bit values take 20 characters, sign included, so neither integer conversion
    // can run out of room.
    std::array<char, 24> buffer{};
    const auto result = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value);
    m_out.append(buffer.data(), result.ptr);
}

void Writer::signed_integer(std::int64_t value) {
    before_value();
    std::array<char, 24> buffer{};
    const auto result = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value);
    m_out.append(buffer.data(), result.ptr);
}

void Writer::floating(double value) {
    before_value();
    m_out += format_float(value);
}

void Writer::string(std::string_view text) {
    before_value();
    append_text(m_out, text);
}

void Writer::fail(std::string message) {
    if (!m_failed) {
        m_failed = true;
        m_failure = std::move(message);
    }
}

}  // namespace halvenport::json
