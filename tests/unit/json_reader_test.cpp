/*
 * Pins what the JSON reader accepts, the values it produces and the exact text and position of its
 * errors. A table of bodies that must fail is read as the Probe record; the tests after it cover
 * accepted values, text caps, number overflow, nesting depth, the array form of records and
 * free-form values. Nearly all go through read_json_record, which returns either a value or an
 * error, while the overflow test drives a Reader directly. Error texts are compared whole, so a
 * change of wording or column in the reader shows up here.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "json/value.hpp"
#include "json_test_records.hpp"

namespace halvenport::json {
namespace {

using test::Probe;

// One body and the full error text it must give. Columns count the bytes consumed on the current
// line, and a newline starts the next line at column 0. In {"text":"a"} x the object takes 12
// bytes and the space one, so the stray x is reported at column 14.
struct ErrorCase {
    std::string body;
    // A scalar of the wrong type is reported at its last byte, a container just before its opening
    // bracket. After {"text":"a","u64": (18 bytes) the value 1.0 ends at column 21, while "[]"
    // read as a record fails at column 0.
    std::string error;
};

// Each body read as a Probe must fail with exactly this text.
const ErrorCase kProbeErrors[] = {
    // Body-level rules.
    {"", "EOF while parsing a value at line 1 column 0"},
    {"  \n ", "EOF while parsing a value at line 2 column 1"},
    {R"({"text":"a"} x)", "trailing characters at line 1 column 14"},
    {R"({"text":"a"}{})", "trailing characters at line 1 column 13"},
    {"[]", "invalid type: sequence, expected struct Probe at line 1 column 0"},
    {R"("x")", "invalid type: string \"x\", expected struct Probe at line 1 column 3"},
    {"nul", "EOF while parsing a value at line 1 column 3"},
    {"nulx", "expected ident at line 1 column 4"},
    {"?", "expected value at line 1 column 1"},
    // Presence.
    {"{}", "missing field `text` at line 1 column 2"},
    {"{ \"opt\": null }", "missing field `text` at line 1 column 15"},
    {R"({"text":null})", "invalid type: null, expected a string at line 1 column 12"},
    {R"({"text":"a","renamed":null})", "invalid type: null, expected a string at line 1 column 26"},
    {R"({"text":"a","text":"b"})", "duplicate field `text` at line 1 column 18"},
    {R"({"text":"a","text" :"b"})", "duplicate field `text` at line 1 column 19"},
    {R"({"text":"a","renamed":"x","old_name":"y"})", "duplicate field `renamed` at line 1 column 36"},
    // Integers and floats.
    {R"({"text":"a","u64":1.0})", "invalid type: floating point `1.0`, expected u64 at line 1 column 21"},
    {R"({"text":"a","u64":3600.0})", "invalid type: floating point `3600.0`, expected u64 at line 1 column 24"},
    {R"({"text":"a","u64":-1})", "invalid value: integer `-1`, expected u64 at line 1 column 20"},
    {R"({"text":"a","u64":-0})", "invalid type: floating point `-0.0`, expected u64 at line 1 column 20"},
    {R"({"text":"a","u64":18446744073709551616})",
     "invalid type: floating point `18446744073709552000.0`, expected u64 at line 1 column 38"},
    {R"({"text":"a","u64":1e20})",
     "invalid type: floating point `100000000000000000000.0`, expected u64 at line 1 column 22"},
    {R"({"text":"a","u32":4294967296})", "invalid value: integer `4294967296`, expected u32 at line 1 column 28"},
    {R"({"text":"a","i32":2147483648})", "invalid value: integer `2147483648`, expected i32 at line 1 column 28"},
    {R"({"text":"a","i32":-2147483649})", "invalid value: integer `-2147483649`, expected i32 at line 1 column 29"},
    {R"({"text":"a","i64":9223372036854775808})",
     "invalid value: integer `9223372036854775808`, expected i64 at line 1 column 37"},
    {R"({"text":"a","i64":-9223372036854775809})",
     "invalid type: floating point `-9223372036854776000.0`, expected i64 at line 1 column 38"},
    {R"({"text":"a","i64":"5"})", "invalid type: string \"5\", expected i64 at line 1 column 21"},
    {R"({"text":"a","f64":true})", "invalid type: boolean `true`, expected f64 at line 1 column 22"},
    {R"({"text":"a","u64":01})", "invalid number at line 1 column 20"},
    {R"({"text":"a","u64":-})", "invalid number at line 1 column 20"},
    {R"({"text":"a","u64":-)", "EOF while parsing a value at line 1 column 19"},
    {R"({"text":"a","f64":1.})", "invalid number at line 1 column 21"},
    {R"({"text":"a","f64":1.)", "EOF while parsing a value at line 1 column 20"},
    {R"({"text":"a","f64":1e})", "invalid number at line 1 column 21"},
    {R"({"text":"a","f64":1e+)", "EOF while parsing a value at line 1 column 21"},
    {R"({"text":"a","f64":1e400})", "number out of range at line 1 column 23"},
    {R"({"text":"a","f64":-1e400})", "number out of range at line 1 column 24"},
    // Found-value texts.
    {R"({"text":"a","flag":0.001})", "invalid type: floating point `0.001`, expected a boolean at line 1 column 24"},
    {R"({"text":"a","flag":1.5e3})", "invalid type: floating point `1500.0`, expected a boolean at line 1 column 24"},
    {R"({"text":"a","flag":1e300})",
     "invalid type: floating point `1" + std::string(300, '0') + ".0`, expected a boolean at line 1 column 24"},
    {R"({"text":"a","flag":-1.25e-7})",
     "invalid type: floating point `-0.000000125`, expected a boolean at line 1 column 27"},
    {R"({"text":"a","flag":0.1})", "invalid type: floating point `0.1`, expected a boolean at line 1 column 22"},
    {R"({"text":"a","flag":"q\"\\\t\r\n\u0001\u007f\u0085é/"})",
     R"(invalid type: string "q\"\\\t\r\n\u{1}\u{7f}\u{85}é/", expected a boolean at line 1 column 53)"},
    {R"({"text":"a","flag":tru})", "expected ident at line 1 column 23"},
    {R"({"text":"a","list":{}})", "invalid type: map, expected a sequence at line 1 column 19"},
    {R"({"text":"a","list":[1]})", "invalid type: integer `1`, expected a string at line 1 column 21"},
    {R"({"text":"a","map":[]})", "invalid type: sequence, expected a map at line 1 column 18"},
    {R"({"text":"a","map":{"k":1}})", "invalid type: integer `1`, expected a string at line 1 column 24"},
    {R"({"text":"a","inner":"x"})", "invalid type: string \"x\", expected struct Inner at line 1 column 23"},
    {R"({"text":"a","inner":{}})", "missing field `id` at line 1 column 22"},
    // Date-times.
    {R"({"text":"a","when":5})",
     "invalid type: integer `5`, expected an RFC 3339 formatted date and time string at line 1 column 20"},
    {R"({"text":"a","when":"2024-05-01"})", "premature end of input at line 1 column 31"},
    {R"({"text":"a","when":"yesterday"})", "input contains invalid characters at line 1 column 30"},
    {R"({"text":"a","when":"2024-13-01T00:00:00Z"})", "input is out of range at line 1 column 41"},
    {R"({"text":"a","when":"2024-02-30T00:00:00Z"})", "input is out of range at line 1 column 41"},
    {R"({"text":"a","when":"2024-05-01T24:00:00Z"})", "input is out of range at line 1 column 41"},
    {R"({"text":"a","when":"2024-05-01T12:00:00+02:60"})", "input is out of range at line 1 column 46"},
    {R"({"text":"a","when":"2024-05-01T12:00:00Zjunk"})", "trailing input at line 1 column 45"},
    {R"({"text":"a","when":"2024-05-01T12:00:00"})", "premature end of input at line 1 column 40"},
    {R"({"text":"a","when":"2024-05-01X12:00:00Z"})", "input contains invalid characters at line 1 column 41"},
    // Object syntax.
    {R"({"text" "a"})", "expected `:` at line 1 column 9"},
    {R"({"text":"a" "b"})", "expected `,` or `}` at line 1 column 13"},
    {R"({"text":"a",})", "trailing comma at line 1 column 13"},
    {R"({"text":"a")", "EOF while parsing an object at line 1 column 11"},
    {R"({"text":"a",)", "EOF while parsing a value at line 1 column 12"},
    {R"({"text")", "EOF while parsing an object at line 1 column 7"},
    {"{1:2}", "key must be a string at line 1 column 2"},
    {"{,}", "key must be a string at line 1 column 2"},
    {R"({"text":"a","list":["x",]})", "trailing comma at line 1 column 25"},
    {R"({"text":"a","list":["x" "y"]})", "expected `,` or `]` at line 1 column 25"},
    {R"({"text":"a","list":["x")", "EOF while parsing a list at line 1 column 23"},
    {R"({"text":"a","list":[,]})", "expected value at line 1 column 21"},
    // Strings.
    {R"({"text":"a\qb"})", "invalid escape at line 1 column 12"},
    {R"({"text":"a)", "EOF while parsing a string at line 1 column 10"},
    {R"({"text":"a\)", "EOF while parsing a string at line 1 column 11"},
    {R"({"text":"\u12"})", "invalid escape at line 1 column 15"},
    {R"({"text":"\u12)", "EOF while parsing a string at line 1 column 13"},
    {R"({"text":"\ud800"})", "unexpected end of hex escape at line 1 column 16"},
    {R"({"text":"\ud800\n"})", "unexpected end of hex escape at line 1 column 17"},
    {R"({"text":"\ud800\u0041"})", "lone leading surrogate in hex escape at line 1 column 21"},
    {R"({"text":"\udc00"})", "lone leading surrogate in hex escape at line 1 column 15"},
    {"{\"text\":\"a\x01\"}", "control character (\\u0000-\\u001F) found while parsing a string at line 1 column 11"},
    {"{\"text\":\"a\nb\"}", "control character (\\u0000-\\u001F) found while parsing a string at line 2 column 0"},
    {"{\"text\":\"\xff\"}", "invalid unicode code point at line 1 column 11"},
    {"{\"text\":\"\xc3\"}", "invalid unicode code point at line 1 column 11"},
    {"{\"text\":\"\xed\xa0\x80\"}", "invalid unicode code point at line 1 column 13"},
    {"{\"te\xffxt\":\"a\"}", "invalid unicode code point at line 1 column 8"},
    // Skipped values must be well formed.
    {R"({"text":"a","zz":[1,2,]})", "expected value at line 1 column 23"},
    {R"({"text":"a","zz":{"k":1,}})", "key must be a string at line 1 column 25"},
    {R"({"text":"a","zz":[1 2]})", "expected `,` or `]` at line 1 column 21"},
    {R"({"text":"a","zz":{"k" 1}})", "expected `:` at line 1 column 23"},
    {R"({"text":"a","zz":"\u00"})", "invalid escape at line 1 column 24"},
    {R"({"text":"a","zz":01})", "invalid number at line 1 column 19"},
    {R"({"text":"a","zz":1.})", "invalid number at line 1 column 20"},
    {R"({"text":"a","zz":[)", "EOF while parsing a list at line 1 column 18"},
    {R"({"text":"a","zz":{)", "EOF while parsing an object at line 1 column 18"},
    // Lines and columns.
    {"{\n  \"text\": 5\n}", "invalid type: integer `5`, expected a string at line 2 column 11"},
    {"{\r\n\"text\":\"a\"\r\n}\r\nx", "trailing characters at line 4 column 1"},
};

// Several rows depend on when a check is made. Text is checked for valid UTF-8 at its closing
// quote: after the 9 bytes of {"text":" a stray \xff is byte 10 and the error says column 11. An
// integer beyond 64 bits turns into a floating point number before its type is checked, so
// 18446744073709551616 is refused as a float and not as an integer out of range.
TEST(JsonRead, ErrorTable) {
    for (const auto& c : kProbeErrors) {
        const auto result = read_json_record<Probe>(c.body);
        // A body that is wrongly accepted ends the test here, because it has no error to read. A
        // wrong text below only marks the failure, and the remaining rows still run.
        ASSERT_FALSE(result.has_value()) << c.body;
        EXPECT_EQ(result.error().to_string(), c.error) << c.body;
    }
}

// Only "text" is required. A null for the optional field counts as absent, while a field with a
// default takes it only when the key is left out: the error table shows "renamed":null being
// refused. Whitespace before and after the record is allowed.
TEST(JsonRead, AbsentFieldsTakeTheirPresenceRule) {
    const auto probe = read_json_record<Probe>(" \n{\"text\":\"a\",\"opt\":null}\n\t ");
    ASSERT_TRUE(probe.has_value()) << probe.error().to_string();
    EXPECT_EQ(probe->text, "a");
    EXPECT_FALSE(probe->opt.has_value());
    EXPECT_EQ(probe->renamed, "dflt");
    // This default is a list built when the record is read, not a constant.
    EXPECT_EQ(probe->computed, (std::vector<std::string>{"made", "at run time"}));
    EXPECT_FALSE(probe->inner.has_value());
    EXPECT_EQ(probe->u64, 0u);
}

// The integers sit at the limits of their types. A repeated key behaves differently by place: in a
// map the last value wins, among unknown fields it is ignored, and for a known field it is an
// error, as the table shows. The 1e999999 lies inside a skipped value, where a number must be well
// formed but its range does not matter.
TEST(JsonRead, ValuesOfEveryKind) {
    const auto probe = read_json_record<Probe>(R"({
        "text": "tab\there \u00e9 \ud83d\ude00 \/",
        "opt": "x",
        "u64": 18446744073709551615, "u32": 4294967295,
        "i64": -9223372036854775808, "i32": -2147483648,
        "f64": -1.5e-3, "flag": true,
        "list": [], "map": {"a": "1", "b": "2", "a": "3"},
        "when": "2024-05-01T12:00:00.25+02:00",
        "inner": {"id": "i", "extra": [{"deep": [null, true, 1e999999]}]},
        "old_name": "via alias", "computed": ["given"],
        "unknown": {"x": 1}, "unknown": "again"
    })");
    ASSERT_TRUE(probe.has_value()) << probe.error().to_string();
    EXPECT_EQ(probe->text, "tab\there \xc3\xa9 \xf0\x9f\x98\x80 /");
    EXPECT_EQ(probe->opt, "x");
    EXPECT_EQ(probe->u64, 18446744073709551615ull);
    EXPECT_EQ(probe->u32, 4294967295u);
    EXPECT_EQ(probe->i64, INT64_MIN);
    EXPECT_EQ(probe->i32, INT32_MIN);
    EXPECT_DOUBLE_EQ(probe->f64, -0.0015);
    EXPECT_TRUE(probe->flag);
    EXPECT_TRUE(probe->list.empty());
    EXPECT_EQ(probe->map, (std::map<std::string, std::string>{{"a", "3"}, {"b", "2"}}));
    ASSERT_TRUE(probe->when.has_value());
    // The offset is applied and the time written as UTC: 12:00 at +02:00 is 10:00Z. The fraction
    // .25 is printed with three digits.
    EXPECT_EQ(format_rfc3339(*probe->when), "2024-05-01T10:00:00.250Z");
    EXPECT_EQ(probe->inner, test::Inner{"i"});
    // The value came in under the key "old_name", an alias of the same field. Giving both names at
    // once is refused as a duplicate.
    EXPECT_EQ(probe->renamed, "via alias");
    // A given list replaces the default made at run time and is not added to it.
    EXPECT_EQ(probe->computed, std::vector<std::string>{"given"});
}

TEST(JsonRead, ATextCapCutsEveryTextMemberAtACodePoint) {
    // "ç" is two bytes, the escaped "é" one code point: the cap counts code points.
    const std::string body = R"({"text":"abcçdef","opt":"\u00e9\u00e9\u00e9\u00e9\u00e9","list":["123456","12"],)"
                             R"("map":{"long key stays":"abcdefg"},"inner":{"id":"iiiiii"},"renamed":"abc"})";
    // A cap of 4 cuts silently; text that is too long is not an error.
    const auto capped = read_json_record<Probe>(body, {.max_text_chars = 4});
    ASSERT_TRUE(capped) << capped.error().to_string();
    // Four code points but five bytes. A cap that counted bytes would have ended in the middle of
    // the "ç".
    EXPECT_EQ(capped->text, "abcç");
    EXPECT_EQ(capped->opt, "éééé");
    EXPECT_EQ(capped->list, (std::vector<std::string>{"1234", "12"}));
    // Map values are cut but keys are not, since two long keys could otherwise become the same
    // one.
    EXPECT_EQ(capped->map, (std::map<std::string, std::string>{{"long key stays", "abcd"}}));
    // The cap reaches into nested records too.
    EXPECT_EQ(capped->inner->id, "iiii");
    EXPECT_EQ(capped->renamed, "abc");
    // Without the option every text is read whole.
    EXPECT_EQ(read_json_record<Probe>(body)->text, "abcçdef");
}

// A field that narrows its value and checks it afterwards reads a number past the double range as an
// infinity; every other field refuses it.
TEST(JsonRead, OverflowReadsAsAnInfinityOnlyWhenAskedFor) {
    // Numbers beyond about 1.8e308 do not fit a double. The cases cover a large exponent, a plain
    // run of 401 digits, both signs, and 1e-999, which is too small and becomes zero. -1e39 is
    // beyond the range of a float but not of a double, so it must come back finite.
    const double inf = std::numeric_limits<double>::infinity();
    const struct {
        std::string text;
        double value;
    } cases[] = {{"1e999", inf},      {"-1e999", -inf}, {"1" + std::string(400, '0'), inf},
                 {"-2.5E+400", -inf}, {"1e-999", 0.0},  {"-1e39", -1e39},
                 {"12", 12.0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        Reader reader(c.text);
        double read = 0.0;
        ASSERT_TRUE(read_double(reader, read, Overflow::infinity));
        EXPECT_EQ(read, c.value);
        // Reading consumes the text, so the strict read needs a reader of its own.
        Reader strict(c.text);
        // The strict read must fail for exactly those cases that the lenient one turned into an
        // infinity. Underflow to zero is accepted by both.
        EXPECT_EQ(read_double(strict, read), !std::isinf(c.value));
    }
    Reader strict("1e999");
    double read = 0.0;
    ASSERT_FALSE(read_double(strict, read));
    // Column 5 is the last byte of "1e999": the range is judged once the whole number has been
    // read.
    EXPECT_EQ(strict.take_error().to_string(), "number out of range at line 1 column 5");
}

TEST(JsonRead, TinyFloatsUnderflowToZero) {
    const auto probe = read_json_record<Probe>(R"({"text":"a","f64":-1e-400})");
    ASSERT_TRUE(probe.has_value());
    // The comparison also holds for -0.0, so the sign of the result is left open.
    EXPECT_EQ(probe->f64, 0.0);
}

// A depth of 2 gives "[[]]". The innermost array is empty, so the depth is exactly the number of
// opening brackets.
std::string nested_arrays(int depth) {
    return std::string(depth, '[') + std::string(depth, ']');
}

// 127 levels are read and the 128th is refused at its opening bracket, which is why the column
// equals the depth.
TEST(JsonRead, DepthLimitAppliesToReadValues) {
    EXPECT_TRUE(read_json_record<nlohmann::json>(nested_arrays(127)).has_value());
    const auto too_deep = read_json_record<nlohmann::json>(nested_arrays(128));
    ASSERT_FALSE(too_deep.has_value());
    EXPECT_EQ(too_deep.error().to_string(), "recursion limit exceeded at line 1 column 128");

    // A record is one level: 126 more inside it are fine, 127 are not.
    EXPECT_TRUE(read_json_record<std::vector<nlohmann::json>>(nested_arrays(127)).has_value());
    using Lists = std::vector<std::vector<std::string>>;
    // The two outer brackets match the two list types and are consumed. The third stands where a
    // string is expected and is refused before it is consumed, hence column 2.
    EXPECT_EQ(read_json_record<Lists>("[[[]]]").error().to_string(),
              "invalid type: sequence, expected a string at line 1 column 2");
}

// The field "zz" is unknown to Probe, so its value is checked but not kept. With 200000 levels,
// one function call per level would risk running out of stack, so the skipping has to keep track
// of open brackets in some other way.
TEST(JsonRead, SkippedValuesNestWithoutLimitOrRecursion) {
    const std::string body = R"({"text":"a","zz":)" + nested_arrays(200000) + "}";
    EXPECT_TRUE(read_json_record<Probe>(body).has_value());
    const std::string unclosed = R"({"text":"a","zz":)" + std::string(200000, '[');
    // Only the message is compared here, without the position. The skipper must still know that
    // the innermost open bracket was a list.
    EXPECT_EQ(read_json_record<Probe>(unclosed).error().message, "EOF while parsing a list");
}

// The option does two things: skipped values count towards the limit, and the limit moves up by
// one, so 128 levels pass and the 129th fails.
TEST(JsonRead, CountingSkippedDepthAllows128Levels) {
    const ReadOptions options{.count_skipped_depth = true};
    EXPECT_TRUE(read_json_record<nlohmann::json>(nested_arrays(128), options).has_value());
    EXPECT_EQ(read_json_record<nlohmann::json>(nested_arrays(129), options).error().to_string(),
              "recursion limit exceeded at line 1 column 129");
    const std::string skipped = R"({"text":"a","zz":)" + nested_arrays(128) + "}";
    // The record itself is the first level, so the 128th array is level 129. Its bracket is byte
    // 145: 17 bytes of {"text":"a","zz": and then 128 brackets.
    EXPECT_EQ(read_json_record<Probe>(skipped, options).error().to_string(),
              "recursion limit exceeded at line 1 column 145");
    // The same body is accepted without the option, because skipped levels are then not counted.
    EXPECT_TRUE(read_json_record<Probe>(skipped).has_value());
}

// A small record with one required and one defaulted field, enough to show how array elements map
// to fields.
struct Pair {
    std::string a;
    std::uint32_t b = 9;
    static constexpr auto json_fields() {
        // In array form the elements are matched to the fields in the order listed here, so
        // swapping the two entries would change what ["x", 4] means.
        return json::record<Pair>("Pair", json::required("a", &Pair::a), json::defaulted("b", &Pair::b));
    }
};

// By default a record must be an object, and an array is refused before its bracket is consumed.
// With the option both forms are accepted.
TEST(JsonRead, ArrayFormOnlyWhenAllowed) {
    const ReadOptions arrays{.accept_array_form = true};
    EXPECT_EQ(read_json_record<Pair>(R"(["x"])").error().to_string(),
              "invalid type: sequence, expected struct Pair at line 1 column 0");
    const auto both = read_json_record<Pair>(R"(["x", 4])", arrays);
    ASSERT_TRUE(both.has_value());
    EXPECT_EQ(both->a, "x");
    EXPECT_EQ(both->b, 4u);
    // An array may stop early if the remaining fields have defaults: b keeps its 9.
    EXPECT_EQ(read_json_record<Pair>(R"(["x"])", arrays)->b, 9u);
    // The first field is required, so an empty array is too short. The error gives the number of
    // elements found, 0, and the full number of fields, 2, not the smallest number that would do.
    EXPECT_EQ(read_json_record<Pair>("[]", arrays).error().to_string(),
              "invalid length 0, expected struct Pair with 2 elements at line 1 column 2");
    // Surplus elements are refused and not ignored. In ["x",1,2] the third element, 2, is byte 8.
    EXPECT_EQ(read_json_record<Pair>(R"(["x",1,2])", arrays).error().to_string(),
              "trailing characters at line 1 column 8");
    // Also column 8, the closing bracket: a comma with nothing behind it gets its own message and
    // is not taken for a third element.
    EXPECT_EQ(read_json_record<Pair>(R"(["x",1,])", arrays).error().to_string(), "trailing comma at line 1 column 8");
    EXPECT_TRUE(read_json_record<Pair>(R"({"a":"x"})", arrays).has_value());
}

// A repeated key in a free-form object keeps its first place and takes its last value, so "z"
// still comes before "a" but holds the nested object.
TEST(JsonRead, FreeFormValuesKeepOrderAndNumberKinds) {
    const auto value = read_json_record<nlohmann::ordered_json>(
        R"({"z": 1, "a": [-2, 2.5, 18446744073709551615, "s", null, false], "z": {"k": {}}})");
    ASSERT_TRUE(value.has_value()) << value.error().to_string();
    EXPECT_EQ(value->dump(), R"({"z":{"k":{}},"a":[-2,2.5,18446744073709551615,"s",null,false]})");
    // nlohmann stores negative integers as signed and tells them apart from floats, so -2 must not
    // turn into -2.0. The value at index 2 needs the unsigned kind, as it is too large for a
    // signed 64-bit integer.
    EXPECT_TRUE((*value)["a"][0].is_number_integer());
    EXPECT_TRUE((*value)["a"][2].is_number_unsigned());
    // The value is absent, so the closing brace at byte 6 is what gets reported.
    EXPECT_EQ(read_json_record<nlohmann::json>(R"({"a":})").error().to_string(), "expected value at line 1 column 6");
}

// Lists and maps can be the whole document, with no record around them, and keep the same error
// texts. An opening bracket of the wrong kind is reported at column 0, before it is consumed.
TEST(JsonRead, TopLevelListsAndMaps) {
    EXPECT_EQ(read_json_record<std::vector<Probe>>("[]")->size(), 0u);
    EXPECT_EQ(read_json_record<std::vector<Probe>>("{}").error().to_string(),
              "invalid type: map, expected a sequence at line 1 column 0");
    using Counts = std::map<std::string, std::uint64_t>;
    // A map's values are checked against their type just like a record's fields. The number -5
    // ends at byte 7, and that is the column given.
    EXPECT_EQ(read_json_record<Counts>(R"({"a":-5})").error().to_string(),
              "invalid value: integer `-5`, expected u64 at line 1 column 7");
}

}  // namespace
}  // namespace halvenport::json
