/*
 * Reads JSON of any shape into an nlohmann tree and writes such a tree back through the streaming
 * Writer. read chooses its branch from the first byte of the value and calls itself for elements
 * and members; write does the same from the stored type. A failed read travels up as false, while
 * the Reader keeps the error and its offset. Both nlohmann types run through the same template and
 * differ in how they store object members.
 */
#pragma once

// Free-form JSON values as nlohmann::ordered_json (members kept in the order read) or nlohmann::json
// (members in ascending byte order of their names, at every level, when written).

#include <nlohmann/json.hpp>

#include "json/json.hpp"

namespace halvenport::json {
namespace detail {

// read recurses once per nesting level, and r.enter() bounds that recursion.
template <class Json>
struct ValueKind {
    // Any value; containers count towards the depth limit like every value that is read.
    static bool read(Reader& r, Json& out) {
        const int c = begin_value(r);
        switch (c) {
            case -1:
                return false;
            case 'n':
                r.eat();
                // The value is set before the rest of the word is checked, so after a false return
                // `out` may hold a value that was never completed. Callers must go by the result,
                // not by `out`.
                out = nullptr;
                return r.parse_ident("ull");
            case 't':
            case 'f':
                r.eat();
                out = c == 't';
                return r.parse_ident(c == 't' ? "rue" : "alse");
            case '"': {
                std::string text;
                if (!r.read_string_into(text)) return false;
                out = std::move(text);
                return true;
            }
            case '[': {
                // enter() comes before eat() because its error offset counts the bracket still
                // under the cursor. Counting down from 128, it lets 127 nested containers through
                // and fails at the next one.
                if (!r.enter()) return false;
                r.eat();
                out = Json::array();
                const bool ok = read_elements(r, [&] {
                    Json element;
                    if (!read(r, element)) return false;
                    out.push_back(std::move(element));
                    return true;
                });
                // The level is given back before the result is returned, so siblings that follow
                // start from the same depth and a failed element does not leave the count lowered.
                r.leave();
                return ok;
            }
            case '{': {
                if (!r.enter()) return false;
                r.eat();
                out = Json::object();
                std::string scratch;
                const bool ok = read_members(r, scratch, [&](std::string_view key) {
                    // The key is only a view, so it is copied into an owned string that stays
                    // valid while the member's value is read and is then moved into the object.
                    std::string name(key);
                    if (!r.parse_colon()) return false;
                    Json member;
                    if (!read(r, member)) return false;
                    // In an ordered_json the repeated name also keeps its first position:
                    // {"a":1,"b":2,"a":3} is written back as {"a":3,"b":2}.
                    out[std::move(name)] = std::move(member);  // a name given twice keeps the later value
                    return true;
                });
                r.leave();
                return ok;
            }
            default:
                break;
        }
        if (c != '-' && !(c >= '0' && c <= '9')) return r.peek_error("expected value");
        Number number;
        // Overflow is left at its default, so 1e400 fails the read instead of becoming infinity.
        // The number's type survives in the tree: 5 is stored unsigned, -5 signed and 5.0 as a
        // double, which is written as 5.0 again.
        if (!r.parse_number(number)) return false;
        switch (number.type) {
            case Number::Type::unsigned_integer:
                out = number.u;
                break;
            case Number::Type::signed_integer:
                out = number.i;
                break;
            case Number::Type::floating:
                out = number.f;
                break;
        }
        return true;
    }

    static void write(Writer& w, const Json& value) {
        // value_t is one enum shared by all nlohmann json types, so these labels fit ordered_json
        // too.
        switch (value.type()) {
            case nlohmann::json::value_t::null:
            case nlohmann::json::value_t::discarded:
            // JSON has no form for binary data or a discarded value, so both are written as null;
            // the Writer is not marked as failed.
            case nlohmann::json::value_t::binary:
                w.null();
                return;
            case nlohmann::json::value_t::boolean:
                w.boolean(value.template get<bool>());
                return;
            case nlohmann::json::value_t::number_unsigned:
                w.unsigned_integer(value.template get<std::uint64_t>());
                return;
            case nlohmann::json::value_t::number_integer:
                w.signed_integer(value.template get<std::int64_t>());
                return;
            case nlohmann::json::value_t::number_float:
                w.floating(value.template get<double>());
                return;
            case nlohmann::json::value_t::string:
                w.string(value.template get_ref<const std::string&>());
                return;
            case nlohmann::json::value_t::array:
                w.begin_array();
                for (const Json& element : value) write(w, element);
                w.end_array();
                return;
            case nlohmann::json::value_t::object:
                break;
        }
        w.begin_object();
        if (w.options().sorted_keys) {
            // Pointers are sorted so that no member is copied and the const value keeps its own
            // order. std::string compares as unsigned bytes, which puts "Z" before "a". For
            // nlohmann::json, whose objects are already sorted maps, this branch gives the same
            // order as the other one.
            std::vector<const typename Json::object_t::value_type*> members;
            members.reserve(value.size());
            for (const auto& member : value.template get_ref<const typename Json::object_t&>())
                members.push_back(&member);
            std::sort(members.begin(), members.end(), [](auto* a, auto* b) { return a->first < b->first; });
            for (const auto* member : members) {
                w.key(member->first);
                // The recursion passes the same Writer, so its options also apply to objects
                // nested inside arrays and members.
                write(w, member->second);
            }
        } else {
            for (const auto& [key, member] : value.items()) {
                w.key(key);
                write(w, member);
            }
        }
        w.end_object();
    }
};

}  // namespace detail

// Kind inherits the static read and write, so a change in ValueKind affects both value types.
template <>
struct Kind<nlohmann::json> : detail::ValueKind<nlohmann::json> {};
template <>
struct Kind<nlohmann::ordered_json> : detail::ValueKind<nlohmann::ordered_json> {};

}  // namespace halvenport::json
