#pragma once

// Remote pictures into the windows. A request names a URL, a width bound and a waiter; requests of
// one URL at one bound share one load; every loaded picture stays in the image cache under
// "{bound}|{url}" for the life of the process, as its size and the way to its encoded bytes in the disk
// cache (it is decoded where it is shown, at the size shown), and a waiter runs on the UI thread with the
// cached reference (at once on a hit). A failed load reaches nobody: targets keep what they show, and
// the next request tries again. UI thread only.
//
//   auto images = std::make_shared<ui::ImageLoader>(runtime, source);
//   images->request(url, ui::kCardBound, [](const ui::ImageRef& image) { ... });

#include "api/request_error.hpp"
#include "base/runtime.hpp"
#include "ui/gadget_list_model.hpp"
#include "ui/image_ref.hpp"

#include <QHash>
#include <QPointer>
#include <QSize>
#include <QString>

#include <boost/asio/awaitable.hpp>

#include <cstdint>
#include <expected>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace halvenport::ui {

class ImageCache;

// Width bounds of the pictures the windows show.
inline constexpr std::uint32_t kBannerBound = 1280;
inline constexpr std::uint32_t kLogoBound = 900;
inline constexpr std::uint32_t kCardBound = 640;
inline constexpr std::uint32_t kCoverBound = 600;
inline constexpr std::uint32_t kAvatarBound = 256;
inline constexpr std::uint32_t kIconBound = 128;
inline constexpr std::uint32_t kHeroBound = 1920;

// "{bound}|{url}": the key of a picture in ImageCache::shared().
QString image_key(std::uint32_t bound, const QString& url);

// The still picture of a trailer video, the id percent-encoded as one path segment.
QString trailer_still_url(const QString& youtube_id);

// Where the pictures come from: which addresses may be fetched at all, the encoded bytes of one (the
// services' remote image fetch with its disk cache), and the disk cache's copy of a fetched one again,
// read at once on the calling thread without a request (nullopt when it is gone).
struct ImageSource {
    std::function<bool(const std::string& url)> allowed;
    std::function<boost::asio::awaitable<std::expected<std::string, api::RequestError>>(std::string url)> fetch;
    std::function<std::optional<std::string>(const std::string& url)> stored;
};

class ImageLoader : public std::enable_shared_from_this<ImageLoader> {
public:
    using Waiter = std::function<void(const ImageRef&)>;

    // Loads run on `runtime`, which outlives the loader, into `cache`. Made with make_shared: a load's
    // result comes back to the loader through a weak reference.
    ImageLoader(base::Runtime& runtime, ImageSource source, std::shared_ptr<ImageCache> cache = default_cache());
    ImageLoader(const ImageLoader&) = delete;
    ImageLoader& operator=(const ImageLoader&) = delete;

    // Refused URLs (empty ones too) are ignored silently.
    void request(const QString& url, std::uint32_t bound, Waiter waiter);

    // Loads that are running now, and the URLs (without their queries) of the loads that failed so far;
    // for tests and benchmarks.
    int pending_loads() const;
    const std::vector<std::string>& failed_urls() const { return m_failed; }

    // Loads one row's picture into `field` of row `index` of `model`; a row gone by then is skipped, and
    // so is every row once `still_wanted` (when given) says the rows it was asked for are no longer shown.
    template <class Row>
    void load_row(const QString& url, std::uint32_t bound, GadgetListModel<Row>& model, int index, ImageRef Row::*field,
                  std::function<bool()> still_wanted = {}) {
        QPointer<QObject> target(&model);
        request(url, bound, [target, &model, index, field, still_wanted](const ImageRef& image) {
            if (target.isNull() || index < 0 || index >= model.size()) return;
            if (still_wanted && !still_wanted()) return;
            Row row = model.row(index);
            row.*field = image;
            model.set_row(index, std::move(row));
        });
    }

private:
    static std::shared_ptr<ImageCache> default_cache();
    static boost::asio::awaitable<void> load(std::weak_ptr<ImageLoader> owner, base::Runtime& runtime,
                                             ImageSource source, QString url, std::uint32_t bound, QString key);
    void finish(const QString& key, const QString& url, std::optional<QSize> size);

    base::Runtime& m_runtime;
    ImageSource m_source;
    std::shared_ptr<ImageCache> m_cache;
    std::vector<std::string> m_failed;
    // Waiters of the loads that run now, by image key.
    QHash<QString, std::vector<Waiter>> m_pending;
};

}  // namespace halvenport::ui
