#pragma once

#include "api/http_client.hpp"
#include "api/request_error.hpp"

#include <boost/asio/awaitable.hpp>

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>

namespace halvenport::api {

// How one caller words the failures of a capped GET.
struct CappedGetWords {
    // The whole failure when the body is longer than the cap.
    std::string_view too_large;
    // The failure for any status but a success, 403 and 404.
    RequestError (*failure_status)(int status) = nullptr;
};

// GET of a URL without any header of ours, whose body may not pass `max_bytes` (it is cut off as it
// arrives): the body on a success status; none on 403 or 404 (there is no such object). A transport
// failure, or a success whose body broke off, is the transport's own text; a failure status whose body
// broke off is judged by its status alone.
boost::asio::awaitable<std::expected<std::optional<std::string>, RequestError>> get_capped(const HttpClient& client,
                                                                                           std::string url,
                                                                                           std::uint64_t max_bytes,
                                                                                           CappedGetWords words);

}  // namespace halvenport::api
