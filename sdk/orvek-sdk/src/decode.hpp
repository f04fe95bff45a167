#pragma once

// Reading one JSON message of either protocol: the object form tagged by "type", or the array form
// (the tag, then the variant's fields in table order). Private to the library.

#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>

#include "json/json.hpp"
#include "orvek/protocol.hpp"

namespace orvek::decode {

namespace detail = halvenport::json::detail;
using halvenport::json::Kind;
using halvenport::json::Reader;
using halvenport::json::ReadOptions;

// Objects and arrays nested this deep make a line unreadable, the message's own counting as the first,
// whether the reader looks into them or skips them.
constexpr int kMaxDepth = 128;

inline bool nests_too_deep(std::string_view line) {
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

}  // namespace orvek::decode
