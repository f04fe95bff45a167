#include "ui/images.hpp"

#include "api/api_client.hpp"
#include "base/module_logger.hpp"
#include "base/ui_post.hpp"
#include "ui/image_cache.hpp"
#include "ui/image_decode.hpp"

#include <QUrl>

#include <utility>

namespace halvenport::ui {

namespace asio = boost::asio;

namespace {

// The log target keeps the name earlier versions wrote, which log filters and reports name.
constexpr auto images_log = base::module_logger<"halvenport::handlers::images">;

// The URL as logs show it: without its query, which may carry a signature.
std::string without_query(const QString& url) {
    const auto question = url.indexOf(u'?');
    return (question < 0 ? url : url.left(question)).toStdString();
}

}  // namespace

QString image_key(std::uint32_t bound, const QString& url) {
    return QString::number(bound) + u'|' + url;
}

QString trailer_still_url(const QString& youtube_id) {
    return QString::fromStdString(api::trailer_still_base()) + QStringLiteral("/vi/") +
           QString::fromUtf8(QUrl::toPercentEncoding(youtube_id)) + QStringLiteral("/hqdefault.jpg");
}

ImageLoader::ImageLoader(base::Runtime& runtime, ImageSource source, std::shared_ptr<ImageCache> cache)
    : m_runtime(runtime), m_source(std::move(source)), m_cache(std::move(cache)) {}

std::shared_ptr<ImageCache> ImageLoader::default_cache() {
    return ImageCache::shared();
}

void ImageLoader::request(const QString& url, std::uint32_t bound, Waiter waiter) {
    if (!m_source.allowed || !m_source.allowed(url.toStdString())) return;
    const QString key = image_key(bound, url);
    if (const ImageRef cached = m_cache->find(key); !cached.is_empty()) {
        waiter(cached);
        return;
    }
    auto& waiters = m_pending[key];
    waiters.push_back(std::move(waiter));
    if (waiters.size() > 1) return;  // the running load serves this one too
    m_runtime.spawn(load(weak_from_this(), m_runtime, m_source, url, bound, key));
}

int ImageLoader::pending_loads() const {
    return static_cast<int>(m_pending.size());
}

void ImageLoader::finish(const QString& key, const QString& url, std::optional<QSize> size) {
    auto node = m_pending.find(key);
    if (node == m_pending.end()) return;
    std::vector<Waiter> waiters = std::move(node.value());
    m_pending.erase(node);
    if (!size || !m_source.stored) {
        m_failed.push_back(without_query(url));
        return;  // nothing remembers a failure: the next request loads again
    }
    const ImageRef ref = m_cache->insert_encoded(
        key, *size, [stored = m_source.stored, address = url.toStdString()] { return stored(address); });
    for (const Waiter& waiter : waiters) waiter(ref);
}

asio::awaitable<void> ImageLoader::load(std::weak_ptr<ImageLoader> owner, base::Runtime& runtime, ImageSource source,
                                        QString url, std::uint32_t bound, QString key) {
    std::optional<QSize> size;
    try {
        std::string address = url.toStdString();
        auto bytes = co_await source.fetch(std::move(address));
        std::expected<QSize, api::RequestError> header = std::unexpected(api::RequestError(""));
        if (bytes) {
            // Only the header is read here: the pixels are decoded where the picture is shown, at its size there.
            // A named job: a lambda made inside a co_await expression is destroyed twice by GCC 12.
            auto header_job = [data = std::move(*bytes), bound] { return image_bytes_size(data, bound); };
            header = co_await runtime.run_blocking(std::move(header_job));
        }
        const api::RequestError* error = !bytes ? &bytes.error() : (!header ? &header.error() : nullptr);
        if (error != nullptr) {
            images_log().debug({{"url", without_query(url)}}, "Image not loaded: {}", error->detailed());
        } else {
            size = *header;
        }
    } catch (const std::exception& error) {
        images_log().debug({{"url", without_query(url)}}, "Image not loaded: {}", error.what());
    }
    base::post_to_ui([owner = std::move(owner), key = std::move(key), url = std::move(url), size] {
        if (auto loader = owner.lock()) loader->finish(key, url, size);
    });
}

}  // namespace halvenport::ui
