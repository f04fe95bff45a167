#include "api/api_client.hpp"

#include "api/url.hpp"

namespace halvenport::api {

namespace {

ApiClient make_api_client(std::string_view base_url, std::chrono::seconds limit) {
    return ApiClient{trim_trailing_slashes(base_url), HttpClient(HttpClientOptions{.timeout = limit})};
}

}  // namespace

ApiClient new_api_client(std::string_view base_url) {
    return make_api_client(base_url, std::chrono::seconds(35));
}

ApiClient new_short_api_client(std::string_view base_url) {
    return make_api_client(base_url, std::chrono::seconds(10));
}

ApiClient new_stats_api_client(std::string_view base_url) {
    return make_api_client(base_url, std::chrono::seconds(20));
}

std::expected<HttpHeaders, RequestError> bearer_header(std::string_view token) {
    std::string value = "Bearer ";
    value += token;
    if (!is_valid_header_value(value)) return std::unexpected(RequestError(std::string(kInvalidTokenHeader)));
    return HttpHeaders{{"Authorization", std::move(value)}};
}

HttpClient new_patcher_http_client() {
    // No whole-request limit, but like the downloader it gives up on a transfer that receives nothing
    // for 30 s, so a delta update never hangs on a stalled server.
    return HttpClient(HttpClientOptions{.low_speed_time = std::chrono::seconds(30),
                                        .user_agent = "Halvenport/0.1.5 (Delta-Patcher)"});
}

DownloadHandle new_downloader() {
    return DownloadHandle{
        .client =
            HttpClient(HttpClientOptions{.low_speed_time = std::chrono::seconds(30), .user_agent = "Halvenport/0.1.0"}),
    };
}

}  // namespace halvenport::api
