#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "json/read_error.hpp"

namespace halvenport::json {

// Options of a read. The backend, configuration and realtime readers keep both off.
struct ReadOptions {
    // A record may also be given as a JSON array of its field values in declaration order.
    bool accept_array_form = false;
    // Allow 128 nesting levels instead of 127, and count skipped values towards the limit too.
    bool count_skipped_depth = false;
    // Text members (std::string, also inside optionals, lists and nested records) longer than this many
    // code points keep only their first ones; 0 keeps every text whole. Free-form values, map keys and
    // paths are read whole.
    std::size_t max_text_chars = 0;
};

// A number as read: unsigned when it has no sign, fraction or exponent and fits 64 bits; signed when
// negative and fits; otherwise floating point ("-0" is floating point as well).
struct Number {
    enum class Type : std::uint8_t { unsigned_integer, signed_integer, floating };
    Type type = Type::unsigned_integer;
    std::uint64_t u = 0;
    std::int64_t i = 0;
    double f = 0.0;

    // "integer `5`", "integer `-5`" or "floating point `1.0`".
    std::string describe() const;
};

// How a number whose magnitude is past the double range reads.
enum class Overflow : std::uint8_t {
    fail,      // "number out of range"
    infinity,  // the infinity of its sign, for a field that narrows its value and checks it afterwards
};

// Shortest text that reads back as the same double, positional, with ".0" when it has no fraction.
std::string format_float_for_message(double value);
// A string as error messages quote it: "\"...\"" with \" \\ \t \r \n and \u{x} escapes.
std::string quote_for_message(std::string_view text);

// The streaming pull reader every typed read goes through. It walks the bytes once, keeps the first
// error with its byte offset, and turns the offset into line and column only when asked.
class Reader {
public:
    explicit Reader(std::string_view text, ReadOptions options = {});

    const ReadOptions& options() const { return m_options; }

    // -1 at the end of the input.
    int peek() const { return m_pos < m_end ? static_cast<unsigned char>(m_text[m_pos]) : -1; }
    void eat() { ++m_pos; }
    std::size_t offset() const { return m_pos; }
    // Back to an offset read before (a tagged union reads its object twice).
    void seek(std::size_t offset) { m_pos = offset; }
    int skip_whitespace() {
        while (m_pos < m_end) {
            const char c = m_text[m_pos];
            if (c != ' ' && c != '\n' && c != '\t' && c != '\r') return static_cast<unsigned char>(c);
            ++m_pos;
        }
        return -1;
    }

    // Errors. Every function returns false so a caller can `return r.error(...)`. Only the first error
    // counts: later ones (raised while unwinding) are ignored.
    bool error_at(std::size_t offset, std::string message);
    // At the current offset: the bytes consumed so far.
    bool error(std::string message) { return error_at(m_pos, std::move(message)); }
    // Including the byte under the cursor.
    bool peek_error(std::string message) { return error_at(m_pos < m_end ? m_pos + 1 : m_end, std::move(message)); }
    // The value under the cursor is of the wrong kind: consume it to describe it, then report
    // "invalid type: {found}, expected {expected}".
    bool invalid_type(std::string_view expected);
    // "invalid value: {found}, expected {expected}" after a number that is out of the kind's range.
    bool invalid_value(const Number& found, std::string_view expected);
    bool has_error() const { return m_error_offset.has_value(); }
    JsonReadError take_error() const;

    // A value of a kind that needs nothing but its first byte: `rest` follows the byte already eaten.
    bool parse_ident(std::string_view rest);
    // After the opening quote: reads up to and including the closing quote. `out` views the input when
    // the string has no escapes, `scratch` otherwise. The content is checked to be UTF-8.
    bool parse_string(std::string& scratch, std::string_view& out);
    // Reads a whole string value (peek must be '"') into `out`.
    bool read_string_into(std::string& out);
    // A number; the cursor is on '-' or a digit.
    bool parse_number(Number& out, Overflow overflow = Overflow::fail);
    // Skips one well-formed value of any kind without recursion.
    bool ignore_value();
    // Reads the ':' between a key and its value.
    bool parse_colon();

    // Enter an array or object that is read; fails with "recursion limit exceeded" at the bracket.
    bool enter() {
        if (--m_remaining_depth == 0) return peek_error("recursion limit exceeded");
        return true;
    }
    void leave() { ++m_remaining_depth; }

    // The closing of an array whose elements were read: "]" or the error for what stands there instead.
    bool end_seq();
    // Where a record-level error (missing or duplicate field) is reported: the reader first settles
    // on the closing brace of the object, if it is next.
    void settle_in_map() {
        if (skip_whitespace() == '}') eat();
    }
    void settle_in_seq() {
        if (skip_whitespace() == ']') eat();
    }

    // After the top-level value: only white space may follow.
    bool finish();

private:
    bool parse_escape(std::string& scratch);
    bool parse_unicode_escape(std::string& scratch);
    bool decode_hex_escape(std::uint16_t& out);
    bool parse_number_tail(Number& out, bool negative, std::size_t start, Overflow overflow);
    bool ignore_string();
    bool ignore_number();

    std::string_view m_text;
    std::size_t m_pos = 0;
    std::size_t m_end = 0;
    ReadOptions m_options;
    int m_remaining_depth = 128;
    std::optional<std::size_t> m_error_offset;
    std::string m_error_message;
};

}  // namespace halvenport::json
