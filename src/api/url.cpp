#include "api/url.hpp"

#include "base/text.hpp"

namespace halvenport::api {

namespace {

constexpr std::string_view kHex = "0123456789ABCDEF";

bool is_unreserved(unsigned char byte) {
    return (byte >= 'A' && byte <= 'Z') || (byte >= 'a' && byte <= 'z') || (byte >= '0' && byte <= '9') ||
           byte == '-' || byte == '.' || byte == '_';
}

void append_escaped(std::string& out, unsigned char byte) {
    out += '%';
    out += kHex[byte >> 4];
    out += kHex[byte & 0x0F];
}

// Where a URL's query or fragment starts, or the end of its text.
std::size_t query_start(std::string_view url) {
    const auto at = url.find_first_of("?#");
    return at == std::string_view::npos ? url.size() : at;
}

}  // namespace

std::string percent_encode_bytes(std::string_view bytes) {
    std::string out;
    out.reserve(bytes.size());
    for (const char c : bytes) {
        const auto byte = static_cast<unsigned char>(c);
        if (is_unreserved(byte)) {
            out += c;
        } else {
            append_escaped(out, byte);
        }
    }
    return out;
}

std::string encode_path_segment(std::string_view text) {
    constexpr std::size_t kMaxBytes = 128;
    return percent_encode_bytes(base::trim(text).substr(0, kMaxBytes));
}

std::expected<std::string, std::string> encode_path_id(std::string_view id) {
    if (id.empty() || id == "." || id == "..") return std::unexpected(std::string(kInvalidPathSegment));
    return percent_encode_bytes(id);
}

std::string form_encode(std::string_view value) {
    std::string out;
    out.reserve(value.size());
    for (const char c : value) {
        const auto byte = static_cast<unsigned char>(c);
        if (is_unreserved(byte) || byte == '*') {
            out += c;
        } else if (byte == ' ') {
            out += '+';
        } else {
            append_escaped(out, byte);
        }
    }
    return out;
}

std::string strip_url_query(std::string_view url) {
    return std::string(url.substr(0, query_start(url)));
}

std::string redact_url_queries(std::string_view text) {
    std::string out;
    std::size_t pos = 0;
    while (pos < text.size()) {
        const auto http = text.find("http", pos);
        if (http == std::string_view::npos) break;
        const auto scheme_end = text.find("://", http);
        const std::string_view scheme =
            scheme_end == std::string_view::npos ? std::string_view{} : text.substr(http, scheme_end - http);
        if (scheme != "http" && scheme != "https") {
            out.append(text.substr(pos, http + 4 - pos));
            pos = http + 4;
            continue;
        }
        // A URL runs to the next blank, quote or closing bracket.
        auto end = text.find_first_of(" \t\r\n\"'()<>", scheme_end);
        if (end == std::string_view::npos) end = text.size();
        const std::string_view url = text.substr(http, end - http);
        out.append(text.substr(pos, http - pos));
        out.append(url.substr(0, query_start(url)));
        pos = end;
    }
    out.append(text.substr(std::min(pos, text.size())));
    return out;
}

std::string join_url(std::string_view base, std::string_view path) {
    std::string url(base);
    if (!url.ends_with('/')) url += '/';
    url += path;
    return url;
}

std::string trim_trailing_slashes(std::string_view base) {
    while (base.ends_with('/')) base.remove_suffix(1);
    return std::string(base);
}

}  // namespace halvenport::api
