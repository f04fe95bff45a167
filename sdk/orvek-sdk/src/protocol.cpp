#include "orvek/protocol.hpp"

#include "fields.hpp"

#include <tuple>
#include <type_traits>

namespace orvek {

namespace {

namespace detail = halvenport::json::detail;
using halvenport::json::Kind;
using halvenport::json::Reader;
using halvenport::json::ReadOptions;

// Objects and arrays nested this deep make a line unreadable, the message's own counting as the first,
// whether the reader looks into them or skips them.
constexpr int kMaxDepth = 128;

bool nests_too_deep(std::string_view line) {
    int depth = 0;
    bool in_string = false;
    bool escaped = false;
    for (const char c : line) {
        if (in_string) {
            if (escaped) {
                escaped = false;
            } else if (c == '\\') {
                escaped = true;
            } else if (c == '"') {
                in_string = false;
            }
            continue;
        }
        if (c == '"') {
            in_string = true;
        } else if (c == '[' || c == '{') {
            if (++depth >= kMaxDepth) return true;
        } else if (c == ']' || c == '}') {
            --depth;
        }
    }
    return false;
}

// The array form: the tag, then exactly the variant's fields in table order.
template <class U>
bool read_array_form(Reader& r, U& out) {
    static constexpr auto table = halvenport::json::union_table<U>();
    if (!r.enter()) return false;
    r.eat();
    const std::size_t elements = detail::count_elements(r);
    if (r.skip_whitespace() != '"') return r.peek_error("expected the variant's tag first");
    std::string tag;
    if (!r.read_string_into(tag)) return false;
    bool found = false;
    bool ok = false;
    detail::for_each_indexed(table.alternatives, [&](auto, const auto& alternative) {
        if (found || alternative.tag != tag) return;
        found = true;
        using Alternative = typename std::remove_cvref_t<decltype(alternative)>::type;
        static constexpr auto fields = halvenport::json::record_table<Alternative>();
        constexpr std::size_t count = std::tuple_size_v<decltype(fields.fields)>;
        if (elements != count + 1) {
            ok = r.error("expected the tag and " + std::to_string(count) + " fields");
            return;
        }
        Alternative value{};
        if constexpr (count == 0) {
            ok = r.end_seq();
        } else {
            if (r.skip_whitespace() != ',') {
                ok = r.peek_error("expected `,`");
                return;
            }
            r.eat();
            ok = detail::read_record_array(r, value, fields, std::string_view("the variant's fields"));
        }
        if (ok) out.*(table.member) = std::move(value);
    });
    if (!found) return r.error("unknown variant `" + tag + "`");
    r.leave();
    return ok;
}

template <class U>
std::optional<U> decode_line(std::string_view line, DecodeError* error) {
    const auto fail = [&](std::string reason) -> std::optional<U> {
        if (error) error->reason = std::move(reason);
        return std::nullopt;
    };
    if (nests_too_deep(line)) return fail("recursion limit exceeded");
    Reader reader(line, ReadOptions{.accept_array_form = true, .count_skipped_depth = true});
    U message{};
    const int first = reader.skip_whitespace();
    if (first < 0) return fail("empty line");
    const bool read = first == '[' ? read_array_form(reader, message) : Kind<U>::read(reader, message);
    if (!read || !reader.finish()) return fail(reader.take_error().to_string());
    return message;
}

// The scalar value starting at `bytes[at]` of valid UTF-8 text, and its length.
std::pair<char32_t, std::size_t> decode_at(std::string_view bytes, std::size_t at) {
    const auto b0 = static_cast<unsigned char>(bytes[at]);
    const auto next = [&](std::size_t i) {
        return static_cast<char32_t>(static_cast<unsigned char>(bytes[at + i]) & 0x3F);
    };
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
    return decode_line<ClientMessage>(line, error);
}

std::optional<ServerMessage> decode_server_message(std::string_view line, DecodeError* error) {
    return decode_line<ServerMessage>(line, error);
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
        if (seen == limit) return text.substr(0, i);
        ++seen;
    }
    return text;
}

}  // namespace orvek
