#include "api/api_client.hpp"

#include "api/client_factory.hpp"
#include "api/session_api_client.hpp"
#include "api/url.hpp"
#include "base/version.hpp"

#include <chrono>
#include <cstdlib>

namespace halvenport::api {

namespace {

constexpr std::chrono::seconds kMainLimit{35};
constexpr std::chrono::seconds kShortLimit{10};
constexpr std::string_view kDownloaderAgent = "Halvenport/0.1.0";
constexpr unsigned kDownloaderThreads = 4;

HttpClient limited_client(std::chrono::seconds limit) {
    return make_http_client(HttpClientOptions{.timeout = limit});
}

// No whole-request limit, but a transfer that receives nothing for 30 s fails, so a download or a
// delta update never hangs on a stalled server.
HttpClient transfer_client(std::string user_agent) {
    return make_http_client(
        HttpClientOptions{.low_speed_time = std::chrono::seconds(30), .user_agent = std::move(user_agent)});
}

}  // namespace

// Each cloud route request may take 120 s; a save file's transfer through its signed URL has no such
// limit, since its length follows the file and the link. A server that stops answering (no connection, or
// no byte either way) fails any of them after 30 s, so the upload after a game, and the next launch's
// download that waits for it, end soon after.
HttpClientOptions cloud_client_options() {
    return HttpClientOptions{.timeout = std::chrono::seconds(120),
                             .low_speed_time = std::chrono::seconds(30),
                             .connect_timeout = std::chrono::seconds(30)};
}

namespace {

// Development builds let HALVENPORT_DEV_CA_FILE name trusted roots for pictures, so the local fake
// backend's https art shows; release builds never read it.
std::string dev_image_ca_file() {
#ifdef HP_DEV_SETTINGS
    if (const char* file = std::getenv("HALVENPORT_DEV_CA_FILE"); file != nullptr) return file;
#endif
    return {};
}

// Installs fetch many small files at once: their transfers are spread over several threads, so no single
// transfer thread is what paces them.
HttpClient downloader_client() {
    return make_http_client(HttpClientOptions{.low_speed_time = std::chrono::seconds(30),
                                              .user_agent = std::string(kDownloaderAgent),
                                              .transfer_threads = kDownloaderThreads});
}

}  // namespace

std::string trailer_still_base() {
#ifdef HP_DEV_SETTINGS
    if (const char* base = std::getenv("HALVENPORT_DEV_TRAILER_STILL_BASE"); base != nullptr && *base != '\0')
        return trim_trailing_slashes(base);
#endif
    return "https://i.ytimg.com";
}

ApiClient api_client_for(std::string_view base_url, HttpClient client) {
    return ApiClient{trim_trailing_slashes(base_url), std::move(client)};
}

DownloadHandle new_downloader(HttpClient client) {
    return DownloadHandle{.client = std::move(client)};
}

Clients make_clients() {
    return Clients{
        .main = limited_client(kMainLimit),
        .account = limited_client(kMainLimit),
        .social = limited_client(kMainLimit),
        .short_limit = limited_client(kShortLimit),
        .stats = limited_client(std::chrono::seconds(20)),
        .catalog = limited_client(std::chrono::seconds(8)),
        .cloud = make_http_client(cloud_client_options()),
        .content = make_http_client(HttpClientOptions{.timeout = std::chrono::seconds(20),
                                                      .user_agent = "Halvenport/" + std::string(base::kVersion)}),
        // A manifest may be large, so no whole-request limit; but a server that accepts and then says
        // nothing is given up on, as the content client gives up on its routes.
        .objects = make_http_client(
            HttpClientOptions{.low_speed_time = std::chrono::seconds(20), .connect_timeout = std::chrono::seconds(20)}),
        .patcher = new_patcher_http_client(),
        .downloader = downloader_client(),
        .images = make_http_client(HttpClientOptions{
            .timeout = std::chrono::seconds(30), .ca_file = dev_image_ca_file(), .redirects_stay_outside = true}),
    };
}

ApiClient new_api_client(std::string_view base_url) {
    return api_client_for(base_url, limited_client(kMainLimit));
}

ApiClient new_short_api_client(std::string_view base_url) {
    return api_client_for(base_url, limited_client(kShortLimit));
}

HttpClient new_patcher_http_client() {
    return transfer_client("Halvenport/0.1.5 (Delta-Patcher)");
}

DownloadHandle new_downloader() {
    return new_downloader(downloader_client());
}

SessionApiClient new_session_api_client(std::string_view base_url, HttpClient client, SessionToken token) {
    return SessionApiClient{api_client_for(base_url, std::move(client)), std::move(token)};
}

}  // namespace halvenport::api
