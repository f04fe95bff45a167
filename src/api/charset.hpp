#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace halvenport::api {

// The charset parameter of a Content-Type value, lower-cased and unquoted; none when not named.
std::optional<std::string> content_type_charset(std::string_view content_type);

// The bytes decoded from `charset` to UTF-8; bytes that do not decode become U+FFFD. An empty or
// unrecognised charset counts as UTF-8.
std::string decode_text(std::string_view bytes, std::string_view charset);

}  // namespace halvenport::api
