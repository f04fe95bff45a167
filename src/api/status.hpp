#pragma once

#include <string>
#include <string_view>

namespace halvenport::api {

// The registered reason phrase of an HTTP status code, or "" when the code has none.
std::string_view reason_phrase(int status);

// "404 Not Found"; a code without a registered phrase reads "599 <unknown status code>".
std::string status_text(int status);

// Success is 200 to 299; every other status is a failure status.
constexpr bool is_success_status(int status) {
    return status >= 200 && status <= 299;
}

}  // namespace halvenport::api
