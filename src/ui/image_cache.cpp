/*
 * Stores pictures by key, either whole or as a function that fetches their encoded bytes, and
 * hands out versioned URLs for them. A load first makes a plan under the lock, then decodes
 * without it, then locks again to keep the copy, so a slow decode never blocks other users of the
 * cache. Asynchronous loads queue their plans for the worker, and waiters for the same slot share
 * one decode. One mutex guards the entries, the decoded copies, the queue and the counters;
 * functions ending in _locked expect the caller to hold it.
 */
#include "ui/image_cache.hpp"

#include "base/ui_post.hpp"
#include "ui/image_decode.hpp"

#include <QUrl>

#include <utility>

namespace halvenport::ui {

namespace {

const QString kPrefix = QStringLiteral("image://hp/");

// Keys travel inside URLs: percent-encode everything that could be read as URL syntax.
QString encode_key(const QString& key) {
    return QString::fromLatin1(QUrl::toPercentEncoding(key));
}

ImageRef reference(const QString& key, int version, QSize size) {
    ImageRef ref;
    ref.url = kPrefix + encode_key(key) + QStringLiteral("?v=") + QString::number(version);
    ref.width = size.width();
    ref.height = size.height();
    return ref;
}

std::size_t bytes_of(const QImage& image) {
    return static_cast<std::size_t>(image.sizeInBytes());
}

// One decoded copy: the picture's key and version, and the size it was decoded at.
QString slot_of(const QString& key, int version, QSize size) {
    return key + u'\n' + QString::number(version) + u'\n' + QString::number(size.width()) + u'x' +
           QString::number(size.height());
}

}  // namespace

ImageCache::ImageCache(std::size_t budget_bytes) : m_budget(budget_bytes) {}

const std::shared_ptr<ImageCache>& ImageCache::shared() {
    // Owned by a shared_ptr from the start, which run_queued needs for weak_from_this.
    static const auto cache = std::make_shared<ImageCache>();
    return cache;
}

ImageRef ImageCache::insert(const QString& key, QImage image) {
    if (image.isNull()) {
        // remove locks the mutex itself and the mutex is not recursive, so this must come before
        // the lock below.
        remove(key);
        return {};
    }
    const std::lock_guard lock(m_mutex);
    // Copies of the replaced version can no longer be reached through plan and would only use up
    // the budget.
    drop_decoded_locked(key);
    // One counter serves all keys and starts at 1, which leaves 0 free to mean "no version given"
    // in a parsed id.
    const int version = m_next_version++;
    const QSize size = image.size();
    m_entries.insert(key, Entry{version, size, std::move(image), {}});
    return reference(key, version, size);
}

// Reads no bytes here: the caller's size is what references report and what later decodes are
// capped to.
ImageRef ImageCache::insert_encoded(const QString& key, QSize size, Encoded encoded) {
    if (size.isEmpty() || !encoded) {
        remove(key);
        return {};
    }
    const std::lock_guard lock(m_mutex);
    drop_decoded_locked(key);
    const int version = m_next_version++;
    m_entries.insert(key, Entry{version, size, {}, std::move(encoded)});
    return reference(key, version, size);
}

// A decode already under way still reaches its waiters, but keep finds the entry gone and does not
// store the copy.
void ImageCache::remove(const QString& key) {
    const std::lock_guard lock(m_mutex);
    drop_decoded_locked(key);
    m_entries.remove(key);
}

ImageRef ImageCache::find(const QString& key) const {
    const std::lock_guard lock(m_mutex);
    const auto it = m_entries.constFind(key);
    if (it == m_entries.cend()) return {};
    return reference(key, it->version, it->size);
}

// "art%2F1?v=7" gives key "art/1" and version 7. Without a query the version is 0, which matches
// whatever is current; a query that is not "v=" and a number gives nullopt.
std::optional<ImageCache::Parsed> ImageCache::parse_id(const QString& id) {
    const auto query = id.lastIndexOf(u'?');
    Parsed parsed{QUrl::fromPercentEncoding((query < 0 ? id : id.left(query)).toLatin1()), 0};
    if (query >= 0) {
        const QStringView rest = QStringView(id).mid(query + 1);
        if (!rest.startsWith(u"v=")) return std::nullopt;
        bool ok = false;
        parsed.version = rest.mid(2).toInt(&ok);
        if (!ok) return std::nullopt;
    }
    return parsed;
}

// Nullopt means unknown or outdated. Otherwise the plan holds the image, or an encoded function to
// decode from, or neither when a qrc: or file: picture did not load. It holds copies, so it stays
// usable after the lock is released and the entry has changed.
std::optional<ImageCache::Plan> ImageCache::plan(const QString& url, QSize wanted) {
    // Dropping three characters keeps the colon: "qrc:/a.png" becomes the resource path ":/a.png".
    if (url.startsWith(QStringLiteral("qrc:"))) return Plan{.image = QImage(url.mid(3))};
    if (url.startsWith(QStringLiteral("file:"))) return Plan{.image = QImage(QUrl(url).toLocalFile())};
    if (!url.startsWith(kPrefix)) return std::nullopt;
    const auto parsed = parse_id(url.mid(kPrefix.size()));
    if (!parsed) return std::nullopt;
    const std::lock_guard lock(m_mutex);
    const auto it = m_entries.constFind(parsed->key);
    if (it == m_entries.cend() || (parsed->version != 0 && it->version != parsed->version)) return std::nullopt;
    if (!it->image.isNull()) return Plan{.image = it->image};
    // Never decoded beyond what the reference says it is.
    const QSize size = wanted.isEmpty() || wanted.width() > it->size.width() || wanted.height() > it->size.height()
                           ? it->size
                           : wanted;
    // One side too large is enough to fall back to the full size: a 300x200 picture wanted at
    // 600x100 is planned at 300x200. The slot uses this capped size, so oversized requests share
    // one copy.
    Plan plan{.encoded = it->encoded,
              .slot = slot_of(parsed->key, it->version, size),
              .key = parsed->key,
              .version = it->version,
              .size = size};
    if (const auto decoded = m_by_slot.constFind(plan.slot); decoded != m_by_slot.cend()) {
        // Moves the copy to the front as most recently used. splice keeps list iterators valid, so
        // m_by_slot needs no update.
        m_decoded.splice(m_decoded.begin(), m_decoded, *decoded);
        plan.image = (*decoded)->image;
    }
    return plan;
}

QImage ImageCache::decode(const Plan& plan) {
    // Callers must have checked that encoded is set, as calling an empty std::function throws.
    // Bytes that are gone count as a failed decode.
    std::optional<std::string> bytes = plan.encoded();
    QImage image;
    if (bytes) {
        if (auto decoded = decode_image_bytes_at(*bytes, plan.size)) image = std::move(*decoded);
    }
    const std::lock_guard lock(m_mutex);
    ++(image.isNull() ? m_failed_decodes : m_decodes);
    return image;
}

void ImageCache::keep(const Plan& plan, const QImage& image) {
    if (image.isNull()) return;
    const std::lock_guard lock(m_mutex);
    // Replaced or removed while it decoded: the copy names nothing any more.
    const auto entry = m_entries.constFind(plan.key);
    if (entry == m_entries.cend() || entry->version != plan.version) return;
    // Two threads can decode the same slot at once, for example load on an image thread and a
    // worker job. The later copy replaces the earlier, whose bytes must be subtracted first.
    if (const auto old = m_by_slot.constFind(plan.slot); old != m_by_slot.cend()) {
        m_decoded_bytes -= bytes_of((*old)->image);
        m_decoded.erase(*old);
    }
    m_decoded.push_front(Decoded{plan.slot, plan.key, image});
    m_by_slot.insert(plan.slot, m_decoded.begin());
    m_decoded_bytes += bytes_of(image);
    evict_locked();
}

void ImageCache::evict_locked() {
    // Pictures that nothing draws go first (the cache holds their only reference), then any.
    for (const bool only_unused : {true, false}) {
        // Walks from the least recently used end and stops once the total fits. With three copies
        // of 20 MB and a budget of 48 MB, dropping one is enough. In the second pass even the copy
        // just added can go, if it alone exceeds the budget; its caller still holds the image.
        for (auto it = m_decoded.end(); m_decoded_bytes > m_budget && it != m_decoded.begin();) {
            --it;
            // A QImage that shares its pixels is not detached, so someone outside the cache still
            // holds it.
            if (only_unused && !it->image.isDetached()) continue;
            m_decoded_bytes -= bytes_of(it->image);
            m_by_slot.remove(it->slot);
            it = m_decoded.erase(it);
        }
    }
}

// Works regardless of the budget, unlike evict_locked.
void ImageCache::release_undrawn() {
    const std::lock_guard lock(m_mutex);
    for (auto it = m_decoded.begin(); it != m_decoded.end();) {
        if (!it->image.isDetached()) {
            ++it;
            continue;
        }
        m_decoded_bytes -= bytes_of(it->image);
        m_by_slot.remove(it->slot);
        it = m_decoded.erase(it);
    }
}

void ImageCache::drop_decoded_locked(const QString& key) {
    for (auto it = m_decoded.begin(); it != m_decoded.end();) {
        if (it->key != key) {
            ++it;
            continue;
        }
        m_decoded_bytes -= bytes_of(it->image);
        m_by_slot.remove(it->slot);
        it = m_decoded.erase(it);
    }
}

QImage ImageCache::image_for_id(const QString& id, QSize wanted) {
    return load(kPrefix + id, wanted);
}

QImage ImageCache::load(const QString& url, QSize wanted) {
    const std::optional<Plan> found = plan(url, wanted);
    if (!found) return {};
    // A null image without an encoded function is a local picture that did not load, so there is
    // nothing to decode.
    if (!found->image.isNull() || !found->encoded) return found->image;
    QImage image = decode(*found);
    keep(*found, image);
    return image;
}

// `done` is called only for queued decodes. A picture returned directly, an unknown URL (null) and
// a decode run here for lack of a worker do not call it.
QImage ImageCache::load_async(const QString& url, QSize wanted, QObject* receiver,
                              std::function<void(const QImage&)> done) {
    std::optional<Plan> found = plan(url, wanted);
    if (!found) return {};
    if (!found->image.isNull() || !found->encoded) return found->image;
    {
        const std::lock_guard lock(m_mutex);
        if (m_worker) {
            auto& waiting = m_waiting[found->slot];
            // The callback runs later on the UI thread, when the receiver may already be
            // destroyed, so it is tested then.
            waiting.push_back([receiver = QPointer<QObject>(receiver), done = std::move(done)](const QImage& image) {
                if (!receiver.isNull()) done(image);
            });
            // One decode serves every item that waits for the same copy.
            if (waiting.size() == 1) m_queue.push_back(std::move(*found));
            found.reset();
        }
    }
    if (!found) {
        // run_queued takes the lock itself, so it is called after the block above has released it.
        run_queued();
        return {};
    }
    QImage image = decode(*found);
    keep(*found, image);
    return image;
}

void ImageCache::run_queued() {
    Worker worker;
    std::optional<Plan> next;
    {
        const std::lock_guard lock(m_mutex);
        // With five plans queued, two start and the other three are started by jobs as they
        // finish.
        if (m_running >= kParallelDecodes || m_queue.empty()) return;
        ++m_running;
        next = std::move(m_queue.front());
        m_queue.pop_front();
        worker = m_worker;
    }
    // Called without the lock, since a worker may run the job at once and the job locks. The weak
    // pointer lets the cache be destroyed while jobs wait; a cache not owned by a shared_ptr would
    // give an empty one, and its jobs would do nothing.
    worker([weak = weak_from_this(), plan = std::move(*next)] {
        const auto self = weak.lock();
        if (!self) return;
        QImage image = self->decode(plan);
        // Stored before the waiters are taken, so a request planned after this finds the copy,
        // unless it was evicted, and needs no second decode.
        self->keep(plan, image);
        std::vector<Done> waiting;
        {
            const std::lock_guard lock(self->m_mutex);
            --self->m_running;
            waiting = self->m_waiting.take(plan.slot);
        }
        base::post_to_ui([waiting = std::move(waiting), image = std::move(image)] {
            for (const Done& done : waiting) done(image);
        });
        // The running count has already dropped, so this job's place is free for the next plan.
        self->run_queued();
    });
}

// Reports the entry's own size without decoding; qrc: and file: URLs give an invalid size.
QSize ImageCache::size_of(const QString& url) const {
    if (!url.startsWith(kPrefix)) return {};
    const auto parsed = parse_id(url.mid(kPrefix.size()));
    if (!parsed) return {};
    const std::lock_guard lock(m_mutex);
    const auto it = m_entries.constFind(parsed->key);
    if (it == m_entries.cend() || (parsed->version != 0 && it->version != parsed->version)) return {};
    return it->size;
}

// Affects load_async only; load decodes on the calling thread with or without a worker.
void ImageCache::set_worker(Worker worker) {
    const std::lock_guard lock(m_mutex);
    m_worker = std::move(worker);
}

void ImageCache::set_drawn_observer(std::function<void(bool drawn)> observer) {
    const std::lock_guard lock(m_mutex);
    m_drawn_observer = std::move(observer);
}

void ImageCache::picture_drawn() {
    count_drawn(true);
}

void ImageCache::picture_dropped() {
    count_drawn(false);
}

void ImageCache::count_drawn(bool drawn) {
    std::function<void(bool)> observer;
    {
        const std::lock_guard lock(m_mutex);
        m_drawn += drawn ? 1 : -1;
        observer = m_drawn_observer;
    }
    // Called on a copy outside the lock, so an observer can call back into the cache without
    // deadlock.
    if (observer) observer(drawn);
}

std::size_t ImageCache::decoded_bytes() const {
    const std::lock_guard lock(m_mutex);
    return m_decoded_bytes;
}

int ImageCache::pictures_drawn() const {
    const std::lock_guard lock(m_mutex);
    return m_drawn;
}

int ImageCache::decodes() const {
    const std::lock_guard lock(m_mutex);
    return m_decodes;
}

int ImageCache::failed_decodes() const {
    const std::lock_guard lock(m_mutex);
    return m_failed_decodes;
}

int ImageCache::pending_decodes() const {
    const std::lock_guard lock(m_mutex);
    // Counts slots, queued or running, not waiters: three items waiting for one copy count as one.
    return static_cast<int>(m_waiting.size());
}

bool ImageCache::holds_decoded(const QString& url, QSize size) const {
    if (!url.startsWith(kPrefix)) return false;
    const auto parsed = parse_id(url.mid(kPrefix.size()));
    if (!parsed) return false;
    const std::lock_guard lock(m_mutex);
    const auto it = m_entries.constFind(parsed->key);
    if (it == m_entries.cend()) return false;
    // Uses the entry's current version and ignores the one in the URL. Pictures inserted whole
    // have no slot and give false.
    return m_by_slot.contains(slot_of(parsed->key, it->version, size));
}

ImageCacheProvider::ImageCacheProvider(std::shared_ptr<ImageCache> cache)
    : QQuickImageProvider(QQuickImageProvider::Image), m_cache(std::move(cache)) {}

QImage ImageCacheProvider::requestImage(const QString& id, QSize* size, const QSize& requested_size) {
    const QString url = QStringLiteral("image://hp/") + id;
    const QSize own = m_cache->size_of(url);
    // Reports the picture's full size even when a smaller decode is returned.
    if (size != nullptr) *size = own;
    // Qt asks for a size with one side 0 when only one is set: the other follows the picture's shape.
    QSize wanted;
    if (own.isValid() && requested_size.isValid() && (requested_size.width() > 0 || requested_size.height() > 0)) {
        // A 400x200 picture requested at 100x0 is fitted into 100x200 and becomes 100x50. With no
        // valid request `wanted` stays invalid and the picture comes at full size.
        wanted = own.scaled(requested_size.width() > 0 ? requested_size.width() : own.width(),
                            requested_size.height() > 0 ? requested_size.height() : own.height(), Qt::KeepAspectRatio);
    }
    QImage image = m_cache->load(url, wanted);
    // A picture made whole in the program comes as it is: scaled here when a smaller one is asked for.
    if (!image.isNull() && wanted.isValid() && !wanted.isEmpty() && image.size() != wanted &&
        image.width() > wanted.width())
        image = image.scaled(wanted, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    return image;
}

}  // namespace halvenport::ui
