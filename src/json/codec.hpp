#pragma once

// How each C++ type reads and writes (`Kind<T>`), and the field tables that turn a plain struct into a
// record. Include "json/json.hpp" rather than this header.

#include <algorithm>
#include <array>
#include <bitset>
#include <concepts>
#include <cstdint>
#include <filesystem>
#include <limits>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <unordered_map>
#include <utility>
#include <variant>
#include <vector>

#include "json/date_time.hpp"
#include "json/reader.hpp"
#include "json/utf8.hpp"
#include "json/writer.hpp"

namespace halvenport::json {

// How a C++ type is read and written. Specialised below for texts, booleans, integers, floats, lists,
// maps, paths, date-times, records and tagged unions; "json/value.hpp" adds free-form values.
// `read` fills a value-initialised target and returns false with the reader's error set.
template <class T>
struct Kind;

// ---------------------------------------------------------------------------------------------------
// Field tables

enum class Presence : std::uint8_t {
    required,   // absent: "missing field `key`"
    optional,   // absent or null: none (the member is a std::optional)
    defaulted,  // absent: the default; null is a wrong kind
};

struct NoDefault {};

template <class Owner, class Member, class Default = NoDefault>
struct Field {
    using owner_type = Owner;
    using member_type = Member;

    std::string_view key;
    Member Owner::*member;
    Presence presence;
    Default make_default{};
    std::string_view alias{};
    bool omit_none = false;

    // A second key that reads into the same member (a record holding both has a duplicate field).
    constexpr Field also_read_as(std::string_view second_key) const {
        Field copy = *this;
        copy.alias = second_key;
        return copy;
    }
    // Writes nothing for a none instead of null.
    constexpr Field omit_when_none() const {
        Field copy = *this;
        copy.omit_none = true;
        return copy;
    }
};

template <class Owner, class Member>
constexpr Field<Owner, Member> required(std::string_view key, Member Owner::*member) {
    return {key, member, Presence::required};
}

template <class Owner, class Member>
constexpr Field<Owner, std::optional<Member>> optional(std::string_view key, std::optional<Member> Owner::*member) {
    return {key, member, Presence::optional};
}

// The default is the member's value in a value-initialised record (its default member initialiser)...
template <class Owner, class Member>
constexpr Field<Owner, Member> defaulted(std::string_view key, Member Owner::*member) {
    return {key, member, Presence::defaulted};
}

// ...or what `make_default()` returns, for defaults known only at run time.
template <class Owner, class Member, std::invocable Default>
constexpr Field<Owner, Member, Default> defaulted(std::string_view key, Member Owner::*member, Default make_default) {
    return {key, member, Presence::defaulted, make_default};
}

template <class T, class... Fields>
struct RecordTable {
    std::string_view name;
    std::tuple<Fields...> fields;
};

// The table of record `T`: its name (errors say "struct {name}") and its fields in declaration order,
// which is also the order they are written in.
template <class T, class... Fields>
requires(std::same_as<typename Fields::owner_type, T>&&...) constexpr RecordTable<T, Fields...> record(
    std::string_view name, Fields... fields) {
    return {name, std::tuple<Fields...>{fields...}};
}

// A record's table is its static member json_fields(), or, for a type whose public header must not see
// this codec, a function json_fields(std::type_identity<T>) declared beside the type and found by
// argument-dependent lookup where the record is read or written.
template <class T>
concept JsonRecord = requires {
    T::json_fields();
}
|| requires {
    json_fields(std::type_identity<T>{});
};

template <JsonRecord T>
constexpr auto record_table() {
    if constexpr (requires { T::json_fields(); })
        return T::json_fields();
    else
        return json_fields(std::type_identity<T>{});
}

// ---------------------------------------------------------------------------------------------------
// Tagged unions: a JSON object whose member `tag_key` names the alternative; the other members are the
// alternative's fields.

template <class Alternative>
struct Variant {
    using type = Alternative;
    std::string_view tag;
};

template <class Alternative>
requires JsonRecord<Alternative>
constexpr Variant<Alternative> variant(std::string_view tag) {
    return {tag};
}

enum class TagPlacement : std::uint8_t {
    first,            // the tag is the first member written
    sorted_with_rest  // the tag takes its place in ascending key order with the other members
};

template <class U, class Storage, class... Alternatives>
struct UnionTable {
    std::string_view name;
    std::string_view tag_key;
    Storage U::*member;
    std::tuple<Alternatives...> alternatives;
    TagPlacement placement = TagPlacement::first;

    constexpr UnionTable tag_sorted_with_members() const {
        UnionTable copy = *this;
        copy.placement = TagPlacement::sorted_with_rest;
        return copy;
    }
};

template <class U, class Storage, class... Alternatives>
constexpr UnionTable<U, Storage, Alternatives...> tagged_union(std::string_view name, std::string_view tag_key,
                                                               Storage U::*member, Alternatives... alternatives) {
    return {name, tag_key, member, std::tuple<Alternatives...>{alternatives...}};
}

// Like a record's table: the static member json_union(), or json_union(std::type_identity<T>) beside the type.
template <class T>
concept JsonUnion = requires {
    T::json_union();
}
|| requires {
    json_union(std::type_identity<T>{});
};

template <JsonUnion T>
constexpr auto union_table() {
    if constexpr (requires { T::json_union(); })
        return T::json_union();
    else
        return json_union(std::type_identity<T>{});
}

namespace detail {

template <class Tuple, class F>
constexpr void for_each_indexed(const Tuple& tuple, F&& f) {
    [&]<std::size_t... I>(std::index_sequence<I...>) {
        (f(std::integral_constant<std::size_t, I>{}, std::get<I>(tuple)), ...);
    }
    (std::make_index_sequence<std::tuple_size_v<Tuple>>{});
}

// Calls f(field) for the field at run-time index `index`.
template <class Tuple, class F>
constexpr void visit_at(const Tuple& tuple, std::size_t index, F&& f) {
    [&]<std::size_t... I>(std::index_sequence<I...>) {
        (void)((I == index ? (f(std::get<I>(tuple)), true) : false) || ...);
    }
    (std::make_index_sequence<std::tuple_size_v<Tuple>>{});
}

// Returns the index of the field named `key` (or its alias), or -1.
template <class Tuple>
constexpr int find_field(const Tuple& fields, std::string_view key) {
    int found = -1;
    [&]<std::size_t... I>(std::index_sequence<I...>) {
        (void)(((std::get<I>(fields).key == key ||
                 (!std::get<I>(fields).alias.empty() && std::get<I>(fields).alias == key))
                    ? (found = static_cast<int>(I), true)
                    : false) ||
               ...);
    }
    (std::make_index_sequence<std::tuple_size_v<Tuple>>{});
    return found;
}

// Skips white space before a value; at the end of input reports "EOF while parsing a value".
inline int begin_value(Reader& r) {
    const int c = r.skip_whitespace();
    if (c < 0) r.peek_error("EOF while parsing a value");
    return c;
}

// Walks the members of an object whose '{' was just eaten, calling member(key) with the reader on the
// value (after the colon). Returns false on any error; on success the closing brace is eaten.
template <class OnMember>
bool read_members(Reader& r, std::string& scratch, OnMember&& on_member) {
    bool first = true;
    for (;;) {
        int c = r.skip_whitespace();
        if (c == '}') break;
        if (c < 0) return r.peek_error("EOF while parsing an object");
        if (c == ',' && !first) {
            r.eat();
            c = r.skip_whitespace();
        } else if (first) {
            first = false;
        } else {
            return r.peek_error("expected `,` or `}`");
        }
        if (c != '"') {
            if (c == '}') return r.peek_error("trailing comma");
            if (c < 0) return r.peek_error("EOF while parsing a value");
            return r.peek_error("key must be a string");
        }
        r.eat();
        std::string_view key;
        if (!r.parse_string(scratch, key)) return false;
        if (!on_member(key)) return false;
    }
    r.eat();
    return true;
}

// Walks the elements of an array whose '[' was just eaten; on success the closing bracket is eaten.
template <class OnElement>
bool read_elements(Reader& r, OnElement&& on_element) {
    bool first = true;
    for (;;) {
        int c = r.skip_whitespace();
        if (c == ']') break;
        if (c < 0) return r.peek_error("EOF while parsing a list");
        if (c == ',' && !first) {
            r.eat();
            c = r.skip_whitespace();
            if (c == ']') return r.peek_error("trailing comma");
            if (c < 0) return r.peek_error("EOF while parsing a value");
        } else if (first) {
            first = false;
        } else {
            return r.peek_error("expected `,` or `]`");
        }
        if (!on_element()) return false;
    }
    r.eat();
    return true;
}

// The number of elements of the array whose '[' was just eaten, found on a copy of the reader so that
// a problem further on is still reported in document order by the real pass. 0 when it is malformed.
inline std::size_t count_elements(const Reader& reader) {
    Reader probe = reader;
    std::size_t count = 0;
    if (probe.skip_whitespace() == ']') return 0;
    for (;;) {
        if (!probe.ignore_value()) return 0;
        ++count;
        const int c = probe.skip_whitespace();
        if (c != ',') return c == ']' ? count : 0;
        probe.eat();
    }
}

template <class T, class Table>
void settle_absent(T& out, const Table& table, std::size_t index) {
    visit_at(table.fields, index, [&](const auto& field) {
        using Member = typename std::remove_cvref_t<decltype(field)>::member_type;
        if (field.presence == Presence::optional) {
            out.*(field.member) = Member{};
        } else if constexpr (!std::same_as<std::remove_cvref_t<decltype(field.make_default)>, NoDefault>) {
            out.*(field.member) = field.make_default();
        }
    });
}

template <class T, class Table>
bool read_record_object(Reader& r, T& out, const Table& table, std::string_view skip_key = {}) {
    constexpr std::size_t count = std::tuple_size_v<decltype(table.fields)>;
    std::bitset<count == 0 ? 1 : count> seen;
    std::string scratch;
    const bool ok = read_members(r, scratch, [&](std::string_view key) {
        const int index = find_field(table.fields, key);
        if (index < 0 || (!skip_key.empty() && key == skip_key)) {
            return r.parse_colon() && r.ignore_value();
        }
        if (seen[static_cast<std::size_t>(index)]) {
            r.settle_in_map();
            std::string message;
            visit_at(table.fields, static_cast<std::size_t>(index),
                     [&](const auto& field) { message = "duplicate field `" + std::string(field.key) + "`"; });
            return r.error(std::move(message));
        }
        seen.set(static_cast<std::size_t>(index));
        if (!r.parse_colon()) return false;
        bool read = false;
        visit_at(table.fields, static_cast<std::size_t>(index), [&](const auto& field) {
            using Member = typename std::remove_cvref_t<decltype(field)>::member_type;
            read = Kind<Member>::read(r, out.*(field.member));
        });
        return read;
    });
    if (!ok) return false;
    bool settled = true;
    for_each_indexed(table.fields, [&](auto index, const auto& field) {
        if (!settled || seen[index]) return;
        if (field.presence == Presence::required) {
            settled = r.error("missing field `" + std::string(field.key) + "`");
            return;
        }
        settle_absent(out, table, index);
    });
    return settled;
}

template <class T, class Table>
bool read_record_array(Reader& r, T& out, const Table& table, std::string_view expected) {
    constexpr std::size_t count = std::tuple_size_v<decltype(table.fields)>;
    bool ended = false;
    bool ok = true;
    for_each_indexed(table.fields, [&](auto index, const auto& field) {
        if (!ok) return;
        if (!ended) {
            int c = r.skip_whitespace();
            if (index > 0 && c == ',') {
                r.eat();
                c = r.skip_whitespace();
                if (c == ']') {
                    ok = r.peek_error("trailing comma");
                    return;
                }
            } else if (index > 0 && c >= 0 && c != ']') {
                ok = r.peek_error("expected `,` or `]`");
                return;
            }
            if (c < 0) {
                ok = r.peek_error("EOF while parsing a list");
                return;
            }
            if (c == ']') {
                ended = true;
            } else {
                using Member = typename std::remove_cvref_t<decltype(field)>::member_type;
                ok = Kind<Member>::read(r, out.*(field.member));
                return;
            }
        }
        if (field.presence == Presence::required) {
            r.settle_in_seq();
            ok = r.error("invalid length " + std::to_string(index) + ", expected " + std::string(expected) + " with " +
                         std::to_string(count) + (count == 1 ? " element" : " elements"));
            return;
        }
        settle_absent(out, table, index);
    });
    return ok && r.end_seq();
}

// Reads a record given as an object (or, when the reader allows it, as an array of its field values).
// `expected()` gives the kind's text for errors ("struct Name"); a member named `skip_key` is skipped.
template <class T, class Table, class Expected>
bool read_record(Reader& r, T& out, const Table& table, Expected&& expected, std::string_view skip_key = {}) {
    const int c = begin_value(r);
    if (c < 0) return false;
    if (c == '{') {
        if (!r.enter()) return false;
        r.eat();
        const bool ok = read_record_object(r, out, table, skip_key);
        r.leave();
        return ok;
    }
    if (c == '[' && r.options().accept_array_form) {
        if (!r.enter()) return false;
        r.eat();
        const bool ok = read_record_array(r, out, table, expected());
        r.leave();
        return ok;
    }
    return r.invalid_type(expected());
}

// Writes the members of a record (without braces): in table order, or in ascending key order when
// `sorted`. A tag member is written first, or sorted in among the rest when `tag_first` is false.
template <class T, class Table>
void write_record_members(Writer& w, const T& value, const Table& table, bool sorted, std::string_view tag_key = {},
                          std::string_view tag = {}, bool tag_first = true) {
    constexpr std::size_t count = std::tuple_size_v<decltype(table.fields)>;
    const auto write_field = [&](const auto& field) {
        using Member = typename std::remove_cvref_t<decltype(field)>::member_type;
        const Member& member = value.*(field.member);
        if constexpr (requires { member.has_value(); }) {
            if (field.omit_none && !member.has_value()) return;
        }
        w.key(field.key);
        Kind<Member>::write(w, member);
    };
    const bool with_tag = !tag_key.empty();
    if (with_tag && (tag_first || !sorted)) {
        w.key(tag_key);
        w.string(tag);
    }
    if (!sorted) {
        for_each_indexed(table.fields, [&](auto, const auto& field) { write_field(field); });
        return;
    }
    // Slot `count` stands for a tag sorted in among the fields.
    std::array<std::pair<std::string_view, std::size_t>, count + 1> order{};
    std::size_t used = 0;
    for_each_indexed(table.fields, [&](auto index, const auto& field) { order[used++] = {field.key, index}; });
    if (with_tag && !tag_first) order[used++] = {tag_key, count};
    std::sort(order.begin(), order.begin() + static_cast<std::ptrdiff_t>(used));
    for (std::size_t i = 0; i < used; ++i) {
        if (order[i].second == count) {
            w.key(tag_key);
            w.string(tag);
        } else {
            visit_at(table.fields, order[i].second, write_field);
        }
    }
}

// The tag written in errors and in the list of known tags: "`a`, `b`".
template <class Table>
std::string expected_variants(const Table& table) {
    constexpr std::size_t count = std::tuple_size_v<decltype(table.alternatives)>;
    std::string names;
    for_each_indexed(table.alternatives, [&](auto index, const auto& alternative) {
        if (index > 0) names += count == 2 ? " or " : ", ";
        names += "`" + std::string(alternative.tag) + "`";
    });
    if (count == 0) return "there are no variants";
    return count > 2 ? "expected one of " + names : "expected " + names;
}

}  // namespace detail

// ---------------------------------------------------------------------------------------------------
// Kinds

template <>
struct Kind<std::string> {
    static bool read(Reader& r, std::string& out) {
        const int c = detail::begin_value(r);
        if (c == '"') {
            if (!r.read_string_into(out)) return false;
            if (r.options().max_text_chars != 0) cut_utf8(out, r.options().max_text_chars);
            return true;
        }
        return c >= 0 && r.invalid_type("a string");
    }
    static void write(Writer& w, const std::string& value) { w.string(value); }
};

template <>
struct Kind<bool> {
    static bool read(Reader& r, bool& out) {
        const int c = detail::begin_value(r);
        if (c == 't' || c == 'f') {
            r.eat();
            out = c == 't';
            return r.parse_ident(out ? "rue" : "alse");
        }
        return c >= 0 && r.invalid_type("a boolean");
    }
    static void write(Writer& w, bool value) { w.boolean(value); }
};

namespace detail {
template <class I>
constexpr std::string_view integer_name() {
    constexpr bool is_signed = std::is_signed_v<I>;
    switch (sizeof(I)) {
        case 1:
            return is_signed ? "i8" : "u8";
        case 2:
            return is_signed ? "i16" : "u16";
        case 4:
            return is_signed ? "i32" : "u32";
        default:
            return is_signed ? "i64" : "u64";
    }
}
}  // namespace detail

template <class I>
requires(std::integral<I> && !std::same_as<I, bool> && !std::same_as<I, char>) struct Kind<I> {
    static bool read(Reader& r, I& out) {
        constexpr std::string_view name = detail::integer_name<I>();
        const int c = detail::begin_value(r);
        if (c != '-' && !(c >= '0' && c <= '9')) return c >= 0 && r.invalid_type(name);
        Number number;
        if (!r.parse_number(number)) return false;
        switch (number.type) {
            case Number::Type::unsigned_integer:
                if (number.u > static_cast<std::uint64_t>(std::numeric_limits<I>::max())) {
                    return r.invalid_value(number, name);
                }
                out = static_cast<I>(number.u);
                return true;
            case Number::Type::signed_integer:
                if constexpr (std::is_signed_v<I>) {
                    if (number.i >= static_cast<std::int64_t>(std::numeric_limits<I>::min())) {
                        out = static_cast<I>(number.i);
                        return true;
                    }
                }
                return r.invalid_value(number, name);
            case Number::Type::floating:
                break;
        }
        return r.error("invalid type: " + number.describe() + ", expected " + std::string(name));
    }
    static void write(Writer& w, I value) {
        if constexpr (std::is_signed_v<I>) {
            w.signed_integer(value);
        } else {
            w.unsigned_integer(value);
        }
    }
};

// A number as a double, integers included; a magnitude past the double range reads as `overflow` says.
inline bool read_double(Reader& r, double& out, Overflow overflow = Overflow::fail) {
    const int c = detail::begin_value(r);
    if (c != '-' && !(c >= '0' && c <= '9')) return c >= 0 && r.invalid_type("f64");
    Number number;
    if (!r.parse_number(number, overflow)) return false;
    switch (number.type) {
        case Number::Type::unsigned_integer:
            out = static_cast<double>(number.u);
            break;
        case Number::Type::signed_integer:
            out = static_cast<double>(number.i);
            break;
        case Number::Type::floating:
            out = number.f;
            break;
    }
    return true;
}

template <>
struct Kind<double> {
    static bool read(Reader& r, double& out) { return read_double(r, out); }
    static void write(Writer& w, double value) { w.floating(value); }
};

template <class T>
struct Kind<std::optional<T>> {
    static bool read(Reader& r, std::optional<T>& out) {
        if (r.skip_whitespace() == 'n') {
            r.eat();
            out.reset();
            return r.parse_ident("ull");
        }
        return Kind<T>::read(r, out.emplace());
    }
    static void write(Writer& w, const std::optional<T>& value) {
        if (value) {
            Kind<T>::write(w, *value);
        } else {
            w.null();
        }
    }
};

template <class T>
struct Kind<std::vector<T>> {
    static bool read(Reader& r, std::vector<T>& out) {
        const int c = detail::begin_value(r);
        if (c != '[') return c >= 0 && r.invalid_type("a sequence");
        if (!r.enter()) return false;
        r.eat();
        // Large elements: count them first so the list is allocated once. Growing a list of big records
        // step by step costs more in fresh pages and moves than the counting pass costs.
        if constexpr (sizeof(T) >= 256) out.reserve(detail::count_elements(r));
        const bool ok = detail::read_elements(r, [&] { return Kind<T>::read(r, out.emplace_back()); });
        r.leave();
        return ok;
    }
    static void write(Writer& w, const std::vector<T>& values) {
        w.begin_array();
        for (const T& value : values) Kind<T>::write(w, value);
        w.end_array();
    }
};

namespace detail {
template <class Map>
struct MapKind {
    using Value = typename Map::mapped_type;
    static bool read(Reader& r, Map& out) {
        const int c = begin_value(r);
        if (c != '{') return c >= 0 && r.invalid_type("a map");
        if (!r.enter()) return false;
        r.eat();
        std::string scratch;
        const bool ok = read_members(r, scratch, [&](std::string_view key) {
            std::string name(key);
            if (!r.parse_colon()) return false;
            Value value{};
            if (!Kind<Value>::read(r, value)) return false;
            out.insert_or_assign(std::move(name), std::move(value));  // a key given twice keeps the later value
            return true;
        });
        r.leave();
        return ok;
    }
    static void write(Writer& w, const Map& values) {
        w.begin_object();
        for (const auto& [key, value] : values) {
            w.key(key);
            Kind<Value>::write(w, value);
        }
        w.end_object();
    }
};
}  // namespace detail

// Any ordering: maps keyed by game id use std::less<> for lookups by string_view.
template <class V, class Compare, class Allocator>
struct Kind<std::map<std::string, V, Compare, Allocator>>
    : detail::MapKind<std::map<std::string, V, Compare, Allocator>> {};
template <class V>
struct Kind<std::unordered_map<std::string, V>> : detail::MapKind<std::unordered_map<std::string, V>> {};

template <>
struct Kind<std::filesystem::path> {
    static bool read(Reader& r, std::filesystem::path& out) {
        const int c = detail::begin_value(r);
        if (c != '"') return c >= 0 && r.invalid_type("path string");
        std::string text;
        if (!r.read_string_into(text)) return false;
        out = std::filesystem::path(std::move(text));
        return true;
    }
    static void write(Writer& w, const std::filesystem::path& value) {
        if (!is_utf8(value.native())) w.fail("path contains invalid UTF-8 characters");
        w.string(value.native());
    }
};

template <>
struct Kind<UtcDateTime> {
    static bool read(Reader& r, UtcDateTime& out) {
        const int c = detail::begin_value(r);
        if (c != '"') return c >= 0 && r.invalid_type("an RFC 3339 formatted date and time string");
        r.eat();
        std::string scratch;
        std::string_view text;
        if (!r.parse_string(scratch, text)) return false;
        auto parsed = parse_rfc3339(text);
        if (!parsed) return r.error(std::move(parsed.error()));
        out = *parsed;
        return true;
    }
    static void write(Writer& w, const UtcDateTime& value) { w.string(format_rfc3339(value)); }
};

template <JsonRecord T>
struct Kind<T> {
    static bool read(Reader& r, T& out) {
        static constexpr auto table = record_table<T>();
        return detail::read_record(r, out, table, [] { return "struct " + std::string(table.name); });
    }
    static void write(Writer& w, const T& value) {
        static constexpr auto table = record_table<T>();
        w.begin_object();
        detail::write_record_members(w, value, table, w.options().sorted_keys);
        w.end_object();
    }
};

template <JsonUnion U>
struct Kind<U> {
    static bool read(Reader& r, U& out) {
        static constexpr auto table = union_table<U>();
        const int c = detail::begin_value(r);
        if (c < 0) return false;
        if (c != '{') return r.invalid_type("internally tagged enum " + std::string(table.name));
        if (!r.enter()) return false;
        const std::size_t start = r.offset();
        r.eat();
        // First pass: find the tag (the members are only checked to be well formed).
        std::optional<std::size_t> chosen;
        std::string scratch;
        bool ok = detail::read_members(r, scratch, [&](std::string_view key) {
            if (key != table.tag_key) return r.parse_colon() && r.ignore_value();
            if (chosen) {
                r.settle_in_map();
                return r.error("duplicate field `" + std::string(table.tag_key) + "`");
            }
            if (!r.parse_colon()) return false;
            const int v = detail::begin_value(r);
            if (v != '"') return v >= 0 && r.invalid_type("variant identifier");
            r.eat();
            std::string tag_scratch;
            std::string_view tag;
            if (!r.parse_string(tag_scratch, tag)) return false;
            detail::for_each_indexed(table.alternatives, [&](auto index, const auto& alternative) {
                if (!chosen && alternative.tag == tag) chosen = index;
            });
            if (!chosen) {
                return r.error("unknown variant `" + std::string(tag) + "`, " + detail::expected_variants(table));
            }
            return true;
        });
        if (ok && !chosen) ok = r.error("missing field `" + std::string(table.tag_key) + "`");
        if (!ok) return false;
        r.leave();
        // Second pass: the chosen alternative's fields, the tag member skipped as already read.
        r.seek(start);
        detail::visit_at(table.alternatives, *chosen, [&](const auto& alternative) {
            using Alternative = typename std::remove_cvref_t<decltype(alternative)>::type;
            static constexpr auto fields = record_table<Alternative>();
            Alternative value{};
            ok = detail::read_record(
                r, value, fields,
                [] { return "struct variant " + std::string(table.name) + "::" + std::string(fields.name); },
                table.tag_key);
            if (ok) out.*(table.member) = std::move(value);
        });
        return ok;
    }
    static void write(Writer& w, const U& value) {
        static constexpr auto table = union_table<U>();
        std::visit(
            [&](const auto& alternative_value) {
                using Alternative = std::remove_cvref_t<decltype(alternative_value)>;
                std::string_view tag;
                detail::for_each_indexed(table.alternatives, [&](auto, const auto& alternative) {
                    using Candidate = typename std::remove_cvref_t<decltype(alternative)>::type;
                    if constexpr (std::same_as<Candidate, Alternative>) tag = alternative.tag;
                });
                static constexpr auto fields = record_table<Alternative>();
                w.begin_object();
                const bool tag_first = table.placement == TagPlacement::first;
                detail::write_record_members(w, alternative_value, fields, w.options().sorted_keys || !tag_first,
                                             table.tag_key, tag, tag_first);
                w.end_object();
            },
            value.*(table.member));
    }
};

}  // namespace halvenport::json
