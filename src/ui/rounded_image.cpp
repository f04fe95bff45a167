#include "ui/rounded_image.hpp"

#include "ui/image_cache.hpp"
#include "ui/painted_item.hpp"

#include <QPainter>
#include <QPainterPath>
#include <QQuickWindow>

#include <algorithm>
#include <cmath>

namespace halvenport::ui {

RoundedImage::RoundedImage(QQuickItem* parent) : QQuickPaintedItem(parent) {
    setAntialiasing(true);
}

RoundedImage::~RoundedImage() {
    if (!m_image.isNull()) ImageCache::shared()->picture_dropped();
}

void RoundedImage::set_source(const QString& source) {
    if (m_source == source) return;
    m_source = source;
    m_asked = {};
    show_image({});
    QSize size = ImageCache::shared()->size_of(source);
    // Built-in and local pictures are small and read at once.
    if (!size.isValid() && !source.isEmpty()) {
        show_image(ImageCache::shared()->load(source));
        size = m_image.size();
    }
    setImplicitSize(size.width(), size.height());
    emit source_changed();
    polish();
}

void RoundedImage::geometryChange(const QRectF& new_geometry, const QRectF& old_geometry) {
    QQuickPaintedItem::geometryChange(new_geometry, old_geometry);
    if (new_geometry.size() != old_geometry.size()) polish();
}

void RoundedImage::itemChange(ItemChange change, const ItemChangeData& value) {
    QQuickPaintedItem::itemChange(change, value);
    if (change == ItemSceneChange || change == ItemDevicePixelRatioHasChanged) polish();
}

void RoundedImage::updatePolish() {
    // Asked here, once the layouts of the frame have settled, so that the sizes an item passes through
    // while it is made and laid out are never decoded.
    request_image();
}

QSize RoundedImage::decode_size(QSize image_size, QSizeF pixels, FillMode mode) {
    if (image_size.isEmpty() || pixels.isEmpty()) return image_size;
    // Stretch draws the picture out of its shape: decoded to cover the item, like Cover.
    const QSizeF fitted =
        QSizeF(image_size).scaled(pixels, mode == Contain ? Qt::KeepAspectRatio : Qt::KeepAspectRatioByExpanding);
    // Rounded up, but not for the rounding error of the scale.
    const int width = static_cast<int>(std::ceil(fitted.width() - 0.01));
    const int height = static_cast<int>(std::ceil(fitted.height() - 0.01));
    if (width >= image_size.width() || height >= image_size.height()) return image_size;
    return {std::max(width, 1), std::max(height, 1)};
}

void RoundedImage::request_image() {
    const QSize own = ImageCache::shared()->size_of(m_source);
    if (!own.isValid()) return;
    const double ratio = window() != nullptr ? window()->effectiveDevicePixelRatio() : 1.0;
    const QSizeF pixels = size() * ratio;
    if (pixels.isEmpty()) return;  // laid out later
    const QSize wanted = decode_size(own, pixels, m_fill_mode);
    if (wanted == m_asked) return;
    // What is drawn serves while it is big enough and not much bigger, so that a window being resized
    // does not decode at every width.
    if (!m_image.isNull() && m_image.width() >= wanted.width() && m_image.height() >= wanted.height() &&
        m_image.width() * 4 <= wanted.width() * 5)
        return;
    m_asked = wanted;
    const QImage now = ImageCache::shared()->load_async(
        m_source, wanted, this, [this, source = m_source, wanted](const QImage& image) {
            // Only the answer to the last question counts; a failed decode keeps what is drawn.
            if (source != m_source || wanted != m_asked || image.isNull()) return;
            show_image(image);
        });
    if (!now.isNull()) show_image(now);
}

void RoundedImage::show_image(QImage image) {
    const bool was_drawn = !m_image.isNull();
    if (image.cacheKey() != m_image.cacheKey()) update();
    m_image = std::move(image);
    const bool drawn = !m_image.isNull();
    if (drawn == was_drawn) return;
    if (drawn) {
        ImageCache::shared()->picture_drawn();
    } else {
        ImageCache::shared()->picture_dropped();
    }
    emit loaded_changed();
}

void RoundedImage::set_radius(double radius) {
    if (m_radius == radius) return;
    m_radius = radius;
    emit radius_changed();
    update();
}

void RoundedImage::set_fill_mode(FillMode mode) {
    if (m_fill_mode == mode) return;
    m_fill_mode = mode;
    emit fill_mode_changed();
    polish();
    update();
}

QRectF RoundedImage::target_rect(QSizeF image_size, QRectF bounds, FillMode mode) {
    if (mode == Stretch || image_size.isEmpty()) return bounds;
    const QSizeF scaled =
        image_size.scaled(bounds.size(), mode == Cover ? Qt::KeepAspectRatioByExpanding : Qt::KeepAspectRatio);
    return {bounds.x() + (bounds.width() - scaled.width()) / 2, bounds.y() + (bounds.height() - scaled.height()) / 2,
            scaled.width(), scaled.height()};
}

QSGNode* RoundedImage::updatePaintNode(QSGNode* old_node, UpdatePaintNodeData* data) {
    if (covers_no_pixel(*this)) return no_paint_node(old_node);
    return QQuickPaintedItem::updatePaintNode(old_node, data);
}

void RoundedImage::paint(QPainter* painter) {
    if (m_image.isNull()) return;
    const QRectF bounds(0, 0, width(), height());
    QPainterPath clip;
    clip.addRoundedRect(bounds, m_radius, m_radius);
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setRenderHint(QPainter::SmoothPixmapTransform);
    painter->setClipPath(clip);
    painter->drawImage(target_rect(m_image.size(), bounds, m_fill_mode), m_image);
}

}  // namespace halvenport::ui
