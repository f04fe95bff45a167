#include "ui/image_cache.hpp"

#include <QUrl>

namespace halvenport::ui {

namespace {

const QString kPrefix = QStringLiteral("image://hp/");

// Keys travel inside URLs: percent-encode everything that could be read as URL syntax.
QString encode_key(const QString& key) {
    return QString::fromLatin1(QUrl::toPercentEncoding(key));
}

}  // namespace

const std::shared_ptr<ImageCache>& ImageCache::shared() {
    static const auto cache = std::make_shared<ImageCache>();
    return cache;
}

ImageRef ImageCache::insert(const QString& key, QImage image) {
    if (image.isNull()) {
        remove(key);
        return {};
    }
    const std::lock_guard lock(m_mutex);
    const int version = m_next_version++;
    ImageRef ref;
    ref.url = kPrefix + encode_key(key) + QStringLiteral("?v=") + QString::number(version);
    ref.width = image.width();
    ref.height = image.height();
    m_entries.insert(key, Entry{std::move(image), version});
    return ref;
}

void ImageCache::remove(const QString& key) {
    const std::lock_guard lock(m_mutex);
    m_entries.remove(key);
}

ImageRef ImageCache::find(const QString& key) const {
    const std::lock_guard lock(m_mutex);
    const auto it = m_entries.constFind(key);
    if (it == m_entries.cend()) return {};
    ImageRef ref;
    ref.url = kPrefix + encode_key(key) + QStringLiteral("?v=") + QString::number(it->version);
    ref.width = it->image.width();
    ref.height = it->image.height();
    return ref;
}

QImage ImageCache::image_for_id(const QString& id) const {
    const auto query = id.lastIndexOf(u'?');
    const QString key = QUrl::fromPercentEncoding((query < 0 ? id : id.left(query)).toLatin1());
    int wanted_version = 0;
    if (query >= 0) {
        const QStringView rest = QStringView(id).mid(query + 1);
        if (!rest.startsWith(u"v=")) return {};
        bool ok = false;
        wanted_version = rest.mid(2).toInt(&ok);
        if (!ok) return {};
    }
    const std::lock_guard lock(m_mutex);
    const auto it = m_entries.constFind(key);
    if (it == m_entries.cend() || (wanted_version != 0 && it->version != wanted_version)) return {};
    return it->image;
}

QImage ImageCache::load(const QString& url) const {
    if (url.startsWith(kPrefix)) return image_for_id(url.mid(kPrefix.size()));
    if (url.startsWith(QStringLiteral("qrc:"))) return QImage(url.mid(3));
    if (url.startsWith(QStringLiteral("file:"))) return QImage(QUrl(url).toLocalFile());
    return {};
}

ImageCacheProvider::ImageCacheProvider(std::shared_ptr<ImageCache> cache)
    : QQuickImageProvider(QQuickImageProvider::Image), m_cache(std::move(cache)) {}

QImage ImageCacheProvider::requestImage(const QString& id, QSize* size, const QSize& requested_size) {
    QImage image = m_cache->image_for_id(id);
    if (size != nullptr) *size = image.size();
    if (!image.isNull() && requested_size.isValid() && requested_size.width() > 0 && requested_size.height() > 0)
        image = image.scaled(requested_size, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    return image;
}

}  // namespace halvenport::ui
