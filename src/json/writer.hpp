#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace halvenport::json {

struct WriteOptions {
    // Each member and element on its own line, two spaces per level, ": " after keys.
    bool pretty = false;
    // Record members in ascending byte order of their keys instead of table order (request bodies).
    bool sorted_keys = false;
};

// Streaming JSON writer. Texts are written as UTF-8 with the standard escapes (an ill-formed byte
// becomes U+FFFD so the output is always valid JSON); a non-finite number is written as null.
class Writer {
public:
    explicit Writer(WriteOptions options = {}) : m_options(options) {}

    const WriteOptions& options() const { return m_options; }

    void begin_object();
    void key(std::string_view name);
    void end_object();
    void begin_array();
    void end_array();

    void null();
    void boolean(bool value);
    void unsigned_integer(std::uint64_t value);
    void signed_integer(std::int64_t value);
    void floating(double value);
    void string(std::string_view text);

    // Marks the write as failed; the first message is kept and writing goes on.
    void fail(std::string message);
    bool failed() const { return m_failed; }
    const std::string& failure() const { return m_failure; }

    std::string take() { return std::move(m_out); }

private:
    struct Frame {
        bool has_members = false;
        bool is_object = false;
    };
    void before_value();
    void newline_and_indent(std::size_t level);
    void close(char bracket);

    WriteOptions m_options;
    std::string m_out;
    std::vector<Frame> m_stack;
    bool m_failed = false;
    std::string m_failure;
};

// The shortest text that reads back as the same double: "1.0", "0.001", "1e20", "1.5e-7".
std::string format_float(double value);
// The same digits of a finite double, always written out positionally: "18446744073709552000.0", "0.0000001".
std::string format_float_positional(double value);

}  // namespace halvenport::json
