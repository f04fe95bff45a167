/*
 * Sends content service requests and turns object paths into download URLs. A download task passes
 * its source to sign_download_urls, which either joins a plain base URL with the path or goes
 * through the shared DownloadUrlSigner. The signer answers from its cache or asks for a batch of
 * paths, holding its AsyncMutex across the request, so tasks that queued behind it find the cache
 * already filled. After a URL has been refused, forget has to run before the next sign, or the
 * cached one comes back until it expires.
 */
#include "core/content/content_api.hpp"

#include "api/capped_get.hpp"
#include "api/records/content.hpp"
#include "api/request.hpp"
#include "api/routes.hpp"
#include "api/status.hpp"
#include "api/url.hpp"

#include <fmt/format.h>
#include <boost/asio/async_result.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/use_awaitable.hpp>

#include <algorithm>

namespace halvenport::core::content {

using api::RequestError;

ContentApiClient new_content_api_client(const api::SessionApiClient& session) {
    return ContentApiClient{
        .base_url = api::trim_trailing_slashes(session.api.base_url),
        .token = session.token,
        .http = session.api.client,
    };
}

// Delegates with a default-constructed token, so the base URL is trimmed in one place for both
// overloads.
ContentApiClient new_content_api_client(const api::ApiClient& api) {
    return new_content_api_client(api::SessionApiClient{api, api::SessionToken()});
}

// Both arguments are taken by value, so they live in the coroutine frame while the request is
// pending and the caller may pass temporaries.
asio::awaitable<std::expected<api::HttpResponse, RequestError>> content_api_send(ContentApiClient api,
                                                                                 api::HttpRequest request) {
    api::HttpResult result = co_await api.http.send(std::move(request));
    if (!result) co_return std::unexpected(result.error().to_error());
    co_return std::move(*result);
}

asio::awaitable<std::expected<std::optional<std::string>, RequestError>> get_signed_object(ContentApiClient api,
                                                                                           std::string url,
                                                                                           std::uint64_t max_bytes) {
    constexpr api::CappedGetWords kWords{
        .too_large = "Resposta inválida do servidor",
        .failure_status =
            [](int status) {
                return api::status_failure(api::failure_texts(api::RequestFunction::get_signed_object), status,
                                           std::nullopt);
            },
    };
    co_return co_await api::get_capped(api.http, std::move(url), max_bytes, kWords);
}

// ---------------------------------------------------------------------------------------------------

asio::awaitable<AsyncMutex::Guard> AsyncMutex::lock() {
    // The waiter's own executor is kept with its handler, so it resumes there and not on the
    // executor of whoever releases the lock.
    auto executor = co_await asio::this_coro::executor;
    auto initiate = [this, executor](auto handler) {
        auto resume = [executor, handler = std::move(handler)]() mutable {
            asio::post(executor, [handler = std::move(handler)]() mutable { std::move(handler)(); });
        };
        // m_state covers only the flag and the queue and is never held across a suspension;
        // waiting is done by the queued handler, which blocks no thread.
        std::unique_lock lock(m_state);
        if (m_locked) {
            m_waiters.push_back(std::move(resume));
            return;
        }
        m_locked = true;
        lock.unlock();
        resume();
    };
    co_await asio::async_initiate<decltype(asio::use_awaitable), void()>(std::move(initiate), asio::use_awaitable);
    // Reached only once ownership is held, either taken free or handed over by unlock, so the
    // Guard's destructor releases exactly once.
    co_return Guard(this);
}

void AsyncMutex::unlock() {
    std::unique_lock lock(m_state);
    if (m_waiters.empty()) {
        m_locked = false;
        return;
    }
    // The lock passes straight to the next waiter.
    auto next = std::move(m_waiters.front());
    // m_locked stays true during the handover, so a newcomer calling lock at this moment queues up
    // instead of overtaking the waiter.
    m_waiters.pop_front();
    lock.unlock();
    // Called after m_state is released, and it only posts: the waiter's code does not run inside
    // the releasing Guard's destructor.
    next();
}

// ---------------------------------------------------------------------------------------------------

DownloadUrlSigner::DownloadUrlSigner(ContentApiClient api, std::string app_id, std::string platform,
                                     std::vector<std::string> paths, Clock clock)
    : m_api(std::move(api)),
      m_app_id(std::move(app_id)),
      m_platform(std::move(platform)),
      m_paths(std::move(paths)),
      m_clock(clock ? std::move(clock) : Clock([] { return std::chrono::steady_clock::now(); })) {
    // With paths a, b, a the index of a is 2, so a batch for a starts there and does not include
    // b.
    for (std::size_t i = 0; i < m_paths.size(); ++i) m_path_index[m_paths[i]] = i;
}

asio::awaitable<std::expected<std::string, RequestError>> DownloadUrlSigner::sign(std::string path,
                                                                                  api::TransferFlags flags) {
    // Held to the end, the request included, so one run never signs twice at once.
    const AsyncMutex::Guard guard = co_await m_mutex.lock();

    if (const auto cached = m_cache.find(path); cached != m_cache.end() && m_clock() < cached->second.expiry) {
        co_return cached->second.url;
    }

    std::vector<std::string> batch;
    if (const auto at = m_path_index.find(path); at != m_path_index.end()) {
        const std::size_t first = at->second;
        // The batch starts at the requested path, not at a fixed block: of 2500 paths, index 1200
        // asks for 1200 to 2199, and index 2300 for the last 200.
        const std::size_t end = std::min(first + kBatchSize, m_paths.size());
        batch.assign(m_paths.begin() + static_cast<std::ptrdiff_t>(first),
                     m_paths.begin() + static_cast<std::ptrdiff_t>(end));
    } else {
        // A path outside the run's list has no known neighbours and is signed alone.
        batch.push_back(path);
    }

    auto reply = co_await api::request_json<api::SignedUrls>(
        m_api.http, api::routes::content_sign_urls(m_api.base_url, m_api.token, m_app_id, m_platform, batch),
        api::failure_texts(api::RequestFunction::sign_download_urls), std::move(flags));
    // A failed request leaves the cache as it was; the guard is released on return and the next
    // waiter makes its own attempt.
    if (!reply) co_return std::unexpected(std::move(reply.error()));

    // Trusted until five minutes before the service's expiry, and stale at once when it grants 300 s or
    // less. A lifetime beyond ten years is treated as ten years, which the clock can always represent.
    constexpr std::uint64_t kLongest = 10ull * 365 * 24 * 3600;
    const std::uint64_t margin = static_cast<std::uint64_t>(kExpiryMargin.count());
    // A reply of 3600 s is trusted for 3300 s. The comparison comes first because the unsigned
    // subtraction would wrap for anything below 300.
    const std::uint64_t trusted = reply->expires_in > margin ? reply->expires_in - margin : 0;
    const auto expiry = m_clock() + std::chrono::seconds(static_cast<std::int64_t>(std::min(trusted, kLongest)));
    for (auto& [object_path, url] : reply->urls) m_cache.insert_or_assign(object_path, Signed{std::move(url), expiry});

    // Expiry is not checked here, so a URL granted for 300 s or less still serves this call, while
    // the next one signs again.
    if (const auto signed_now = m_cache.find(path); signed_now != m_cache.end()) co_return signed_now->second.url;
    co_return std::unexpected(RequestError(fmt::format("A API não autorizou o download de {}", path)));
}

// Waits for a signing in progress, so the erase cannot fall between that reply's arrival and its
// caching.
asio::awaitable<void> DownloadUrlSigner::forget(std::string path) {
    const AsyncMutex::Guard guard = co_await m_mutex.lock();
    m_cache.erase(path);
}

std::shared_ptr<DownloadUrlSigner> new_download_url_signer(ContentApiClient api, std::string app_id,
                                                           std::string platform, std::vector<std::string> paths,
                                                           DownloadUrlSigner::Clock clock) {
    return std::make_shared<DownloadUrlSigner>(std::move(api), std::move(app_id), std::move(platform), std::move(paths),
                                               std::move(clock));
}

asio::awaitable<std::expected<std::string, RequestError>> sign_download_urls(DownloadSource source, std::string path) {
    // A signer takes precedence even when a base URL is also set.
    if (source.signer) co_return co_await source.signer->sign(std::move(path));
    if (!source.base_url) co_return std::unexpected(RequestError(std::string(kDownloadSourceMissing)));
    co_return api::join_url(*source.base_url, path);
}

}  // namespace halvenport::core::content
