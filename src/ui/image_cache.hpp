#pragma once

#include "ui/image_ref.hpp"

#include <QHash>
#include <QImage>
#include <QQuickImageProvider>
#include <QString>

#include <memory>
#include <mutex>
#include <optional>

namespace halvenport::ui {

// Decoded images by key, served to QML as "image://hp/<key>?v=<n>". Every insert under a key
// bumps its version, so a URL never names two different pictures and replaced art cannot show
// stale pixels from Qt's own caches. Thread-safe: loaders insert from the UI thread, the
// provider reads from Qt's image threads.
class ImageCache {
public:
    static constexpr const char* kProviderId = "hp";

    // Stores `image` under `key` and returns its versioned reference; a null image removes the
    // key and yields the empty reference.
    ImageRef insert(const QString& key, QImage image);
    void remove(const QString& key);
    // The current reference for `key`, or the empty reference.
    ImageRef find(const QString& key) const;
    // The image behind a provider id ("<key>?v=<n>" or "<key>"); null when unknown or when
    // the version is not the current one.
    QImage image_for_id(const QString& id) const;
    // The image a reference names: image://hp/ URLs from the cache, qrc: and file: URLs decoded.
    QImage load(const QString& url) const;

    // The cache that the windows' engines share.
    static const std::shared_ptr<ImageCache>& shared();

private:
    struct Entry {
        QImage image;
        int version = 0;
    };
    mutable std::mutex m_mutex;
    QHash<QString, Entry> m_entries;
    int m_next_version = 1;
};

// The "image://hp/" provider over an ImageCache.
class ImageCacheProvider final : public QQuickImageProvider {
public:
    explicit ImageCacheProvider(std::shared_ptr<ImageCache> cache);
    QImage requestImage(const QString& id, QSize* size, const QSize& requested_size) override;

private:
    std::shared_ptr<ImageCache> m_cache;
};

}  // namespace halvenport::ui
