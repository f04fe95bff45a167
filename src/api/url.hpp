#pragma once

#include <expected>
#include <string>
#include <string_view>

namespace halvenport::api {

// Percent-encodes every byte other than A-Z, a-z, 0-9, "-", "." and "_" as "%XX" (upper-case hex).
std::string percent_encode_bytes(std::string_view bytes);

// A user-given id for a path: trimmed of white space, cut to its first 128 bytes, then percent-encoded.
// Used for the profile user id and the comment id.
std::string encode_path_segment(std::string_view text);

// An id placed in a path as one whole segment: percent-encoded, never trimmed or cut (that would address
// another resource). "", "." and ".." would change the path's shape and are refused.
std::expected<std::string, std::string> encode_path_id(std::string_view id);

// The text every refused path id reports as its cause.
inline constexpr std::string_view kInvalidPathSegment = "invalid path segment";

// Form encoding of a query value: unreserved bytes stay, a blank becomes "+", the rest "%XX".
std::string form_encode(std::string_view value);

// The URL without its query and fragment: what may appear in a log line or an error text, since signed
// URLs carry their credentials in the query.
std::string strip_url_query(std::string_view url);

// The text with the query and fragment of every http(s) URL inside it removed.
std::string redact_url_queries(std::string_view text);

// base + "/" + path, without doubling a "/" that base already ends with.
std::string join_url(std::string_view base, std::string_view path);

// The base URL without any trailing "/".
std::string trim_trailing_slashes(std::string_view base);

}  // namespace halvenport::api
