/*
 * Finds the charset named in a Content-Type value and converts bytes in that charset to UTF-8.
 * Both functions lower-case names the same way; UTF-8 and names iconv does not know go through
 * json::to_valid_utf8, the rest through iconv.
 */
#include "api/charset.hpp"

#include "base/text.hpp"
#include "json/utf8.hpp"

#include <iconv.h>

#include <algorithm>
#include <cerrno>

namespace halvenport::api {

namespace {

std::string lower(std::string_view text) {
    std::string out(text);
    // Changes ASCII letters only, so the result does not depend on the locale.
    std::ranges::transform(out, out.begin(), [](char c) { return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c; });
    return out;
}

constexpr std::string_view kReplacement = "\xEF\xBF\xBD";

}  // namespace

std::optional<std::string> content_type_charset(std::string_view content_type) {
    std::size_t start = content_type.find(';');
    while (start != std::string_view::npos) {
        const std::size_t end = content_type.find(';', start + 1);
        // For the last parameter end is npos; the length is then huge, and substr cuts it at the
        // end of the text.
        const std::string_view parameter = base::trim(content_type.substr(start + 1, end - start - 1));
        const auto equals = parameter.find('=');
        if (equals != std::string_view::npos && lower(base::trim(parameter.substr(0, equals))) == "charset") {
            std::string_view value = base::trim(parameter.substr(equals + 1));
            // The size test keeps a lone quote from counting as both the opening and the closing
            // one.
            if (value.size() >= 2 && value.front() == '"' && value.back() == '"')
                value = value.substr(1, value.size() - 2);
            if (value.empty()) return std::nullopt;
            return lower(value);
        }
        start = end;
    }
    return std::nullopt;
}

std::string decode_text(std::string_view bytes, std::string_view charset) {
    const std::string name = lower(charset);
    if (name.empty() || name == "utf-8" || name == "utf8") return json::to_valid_utf8(bytes);
    const iconv_t converter = iconv_open("UTF-8", name.c_str());
    if (converter == reinterpret_cast<iconv_t>(-1)) return json::to_valid_utf8(bytes);

    std::string out;
    std::string buffer(4096, '\0');
    char* in = const_cast<char*>(bytes.data());  // iconv's signature; the input is not written
    std::size_t in_left = bytes.size();
    while (in_left > 0) {
        char* next = buffer.data();
        std::size_t out_left = buffer.size();
        // iconv moves in and in_left past what it consumed, so after a full buffer (E2BIG) the
        // next round goes on from there.
        const std::size_t done = iconv(converter, &in, &in_left, &next, &out_left);
        out.append(buffer.data(), static_cast<std::size_t>(next - buffer.data()));
        if (done != static_cast<std::size_t>(-1)) continue;
        const int failure = errno;
        if (failure == E2BIG) continue;
        // An invalid byte (EILSEQ) is replaced and skipped; a truncated sequence at the end (EINVAL) too.
        out += kReplacement;
        // Returns the converter to its initial shift state, so the bytes after a bad one are not
        // read in a state left from before it.
        iconv(converter, nullptr, nullptr, nullptr, nullptr);
        // A cut-off sequence gets one replacement for its whole remainder; only an invalid byte is
        // stepped over singly.
        if (failure != EILSEQ) break;
        ++in;
        --in_left;
    }
    iconv_close(converter);
    return out;
}

}  // namespace halvenport::api
