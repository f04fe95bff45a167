#pragma once

#include "ui/image_ref.hpp"

#include <QHash>
#include <QImage>
#include <QPointer>
#include <QQuickImageProvider>
#include <QSize>
#include <QString>

#include <cstddef>
#include <functional>
#include <list>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace halvenport::ui {

// Pictures by key, served to QML as "image://hp/<key>?v=<n>". Every insert under a key bumps its
// version, so a URL never names two different pictures and replaced art cannot show stale pixels from
// Qt's own caches. Thread-safe: loaders insert from the UI thread, the provider reads from Qt's image
// threads, decodes run on the worker.
//
// A downloaded picture is held encoded (its disk cache copy) and decoded at the size it is shown; the
// decoded copies share a byte budget, and past it the least recently used go, those that nothing shows
// first. An evicted picture is decoded again from the disk cache, without a request.
class ImageCache : public std::enable_shared_from_this<ImageCache> {
public:
    static constexpr const char* kProviderId = "hp";
    // The decoded pictures kept, in bytes of pixels.
    static constexpr std::size_t kDefaultBudgetBytes = std::size_t{48} << 20;

    // The picture's encoded bytes, read again (from the disk cache) on the thread that decodes them;
    // nullopt once they are gone.
    using Encoded = std::function<std::optional<std::string>()>;
    // Runs a decode off the UI thread; without one, decodes run at once on the thread that asks.
    using Worker = std::function<void(std::function<void()>)>;

    explicit ImageCache(std::size_t budget_bytes = kDefaultBudgetBytes);

    // Stores a picture made whole in the program under `key` and returns its versioned reference; kept as
    // given for as long as the key names it. A null image removes the key and yields the empty reference.
    ImageRef insert(const QString& key, QImage image);
    // Stores a picture of `size` that is decoded from `encoded` when it is shown.
    ImageRef insert_encoded(const QString& key, QSize size, Encoded encoded);
    void remove(const QString& key);
    // The current reference for `key`, or the empty reference.
    ImageRef find(const QString& key) const;

    // The picture behind a provider id ("<key>?v=<n>" or "<key>") decoded at `wanted` (never beyond the
    // picture's own size; an invalid size is its own); null when unknown, when the version is not the
    // current one, or when it does not decode.
    QImage image_for_id(const QString& id, QSize wanted = {});
    // The same for a reference URL: image://hp/ URLs from the cache, qrc: and file: URLs decoded.
    QImage load(const QString& url, QSize wanted = {});
    // The picture a reference URL names when it is decoded at `wanted` already (or needs no decode);
    // otherwise null, and the decode runs on the worker and `done` gets it on the UI thread while
    // `receiver` lives (a null image when it did not decode).
    QImage load_async(const QString& url, QSize wanted, QObject* receiver, std::function<void(const QImage&)> done);
    // The size a reference URL's picture has (its reference's), invalid when unknown.
    QSize size_of(const QString& url) const;

    // Lets go of the decoded copies that nothing draws, as when the page that showed them was left and
    // the launcher rests; they come back from their bytes when shown again.
    void release_undrawn();

    void set_worker(Worker worker);
    // Told on the UI thread each time an item starts (true) or stops (false) drawing a picture.
    void set_drawn_observer(std::function<void(bool drawn)> observer);
    // Items call these as they start and stop drawing a picture.
    void picture_drawn();
    void picture_dropped();

    // Bytes of the decoded pictures kept, pictures drawn now, decodes done and failed; for tests and benchmarks.
    std::size_t decoded_bytes() const;
    int pictures_drawn() const;
    int decodes() const;
    int failed_decodes() const;
    // Decodes asked for that have not finished.
    int pending_decodes() const;
    // Whether the picture of `url` is kept decoded at `size`.
    bool holds_decoded(const QString& url, QSize size) const;

    // The cache that the windows' engines share.
    static const std::shared_ptr<ImageCache>& shared();

    // Decodes that run on the worker at once; the rest wait their turn.
    static constexpr int kParallelDecodes = 2;

private:
    struct Entry {
        int version = 0;
        QSize size;
        QImage image;     // a whole picture, kept as given
        Encoded encoded;  // or the way to its bytes
    };
    struct Decoded {
        QString slot;  // key, version and size: one decoded copy
        QString key;
        QImage image;
    };
    struct Parsed {
        QString key;
        int version = 0;
    };
    static std::optional<Parsed> parse_id(const QString& id);
    // What a load needs, read under the lock: the picture itself, or the way to decode it.
    struct Plan {
        QImage image;
        Encoded encoded;
        QString slot;
        QString key;
        int version = 0;
        QSize size;
    };
    std::optional<Plan> plan(const QString& url, QSize wanted);
    QImage decode(const Plan& plan);
    void keep(const Plan& plan, const QImage& image);
    void evict_locked();
    void drop_decoded_locked(const QString& key);
    void run_queued();
    void count_drawn(bool drawn);

    using Done = std::function<void(const QImage&)>;

    const std::size_t m_budget;
    mutable std::mutex m_mutex;
    QHash<QString, Entry> m_entries;
    int m_next_version = 1;
    // Most recently used first.
    std::list<Decoded> m_decoded;
    QHash<QString, std::list<Decoded>::iterator> m_by_slot;
    std::size_t m_decoded_bytes = 0;
    int m_decodes = 0;
    int m_failed_decodes = 0;
    int m_drawn = 0;
    Worker m_worker;
    // Async decodes by slot: the plan and everyone waiting for it; queued ones in order.
    QHash<QString, std::vector<Done>> m_waiting;
    std::list<Plan> m_queue;
    int m_running = 0;
    std::function<void(bool)> m_drawn_observer;
};

// The "image://hp/" provider over an ImageCache: decodes at the requested size.
class ImageCacheProvider final : public QQuickImageProvider {
public:
    explicit ImageCacheProvider(std::shared_ptr<ImageCache> cache);
    QImage requestImage(const QString& id, QSize* size, const QSize& requested_size) override;

private:
    std::shared_ptr<ImageCache> m_cache;
};

}  // namespace halvenport::ui
