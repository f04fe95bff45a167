#pragma once

// The content service's client side: manifests, beta branches and signed download URLs, asked for in
// batches and cached until shortly before they expire.

#include "api/http_client.hpp"
#include "api/request_error.hpp"
#include "api/session_api_client.hpp"
#include "api/session_token.hpp"

#include <boost/asio/awaitable.hpp>

#include <chrono>
#include <cstddef>
#include <deque>
#include <expected>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

namespace halvenport::core::content {

namespace asio = boost::asio;

// The API base and session token of the content routes, with the content client made at start-up
// (Clients::content: the launcher's user agent, 20 s for the whole request).
struct ContentApiClient {
    // Without any trailing "/".
    std::string base_url;
    api::SessionToken token;
    api::HttpClient http;
};

// A session's content routes: its base and token, through the client it was made with.
ContentApiClient new_content_api_client(const api::SessionApiClient& session);
// Signed out: the content routes at this base, without a session header.
ContentApiClient new_content_api_client(const api::ApiClient& api);

// Sends a content route built with the client's base and token; the reply whatever its status. A
// transport failure is its own text.
asio::awaitable<std::expected<api::HttpResponse, api::RequestError>> content_api_send(ContentApiClient api,
                                                                                      api::HttpRequest request);

// GET of a signed URL, without any header of ours: the body on a success status; none on 403 or 404
// (there is no such object); "Servidor de conteúdo retornou HTTP {}" on any other status; "Resposta
// inválida do servidor" for a body longer than `max_bytes`, which is cut off as it arrives.
asio::awaitable<std::expected<std::optional<std::string>, api::RequestError>> get_signed_object(
    ContentApiClient api, std::string url, std::uint64_t max_bytes);

// Queues coroutines for exclusive use of something; one holder at a time, in arrival order.
class AsyncMutex {
public:
    class Guard {
    public:
        explicit Guard(AsyncMutex* mutex) : m_mutex(mutex) {}
        Guard(Guard&& other) noexcept : m_mutex(std::exchange(other.m_mutex, nullptr)) {}
        Guard& operator=(Guard&&) = delete;
        ~Guard() {
            if (m_mutex != nullptr) m_mutex->unlock();
        }

    private:
        AsyncMutex* m_mutex;
    };

    asio::awaitable<Guard> lock();

private:
    void unlock();

    std::mutex m_state;
    bool m_locked = false;
    std::deque<std::move_only_function<void()>> m_waiters;
};

// Turns the object paths of one install run into signed URLs. Asks the content service for up to 1000
// consecutive paths at once (in the order the run fetches them) and trusts each answer until five
// minutes before the service says it expires. Shared by every download task of the run.
class DownloadUrlSigner {
public:
    using Clock = std::function<std::chrono::steady_clock::time_point()>;

    static constexpr std::size_t kBatchSize = 1000;
    static constexpr std::chrono::seconds kExpiryMargin{300};

    // `clock` defaults to the monotonic clock; tests pass their own.
    DownloadUrlSigner(ContentApiClient api, std::string app_id, std::string platform, std::vector<std::string> paths,
                      Clock clock = {});

    // The URL to download `path` from. Signing calls are serialised; a task that waited finds the URLs
    // the previous one brought. The flags stop the signing request, so a paused or cancelled run does not
    // wait for a content service that stopped answering.
    asio::awaitable<std::expected<std::string, api::RequestError>> sign(std::string path,
                                                                        api::TransferFlags flags = {});

    // Drops the cached URL of `path` (object storage refused it), so the next sign asks again.
    asio::awaitable<void> forget(std::string path);

private:
    struct Signed {
        std::string url;
        std::chrono::steady_clock::time_point expiry;
    };

    ContentApiClient m_api;
    std::string m_app_id;
    std::string m_platform;
    std::vector<std::string> m_paths;
    std::unordered_map<std::string, std::size_t> m_path_index;  // a path listed twice: its last position
    Clock m_clock;
    AsyncMutex m_mutex;
    std::map<std::string, Signed, std::less<>> m_cache;  // guarded by m_mutex
};

std::shared_ptr<DownloadUrlSigner> new_download_url_signer(ContentApiClient api, std::string app_id,
                                                           std::string platform, std::vector<std::string> paths,
                                                           DownloadUrlSigner::Clock clock = {});

// Where a download task gets its URLs: a plain base URL, or the signer of its install run.
struct DownloadSource {
    std::optional<std::string> base_url;
    std::shared_ptr<DownloadUrlSigner> signer;
};

inline constexpr std::string_view kDownloadSourceMissing = "Fonte de download não configurada";

// The URL to download an object path from: signed when the source has a signer, else the base URL joined
// with the path (no request).
asio::awaitable<std::expected<std::string, api::RequestError>> sign_download_urls(DownloadSource source,
                                                                                  std::string path);

}  // namespace halvenport::core::content
