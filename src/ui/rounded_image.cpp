#include "ui/rounded_image.hpp"

#include "ui/image_cache.hpp"

#include <QPainter>
#include <QPainterPath>

namespace halvenport::ui {

RoundedImage::RoundedImage(QQuickItem* parent) : QQuickPaintedItem(parent) {
    setAntialiasing(true);
}

void RoundedImage::set_source(const QString& source) {
    if (m_source == source) return;
    m_source = source;
    m_image = ImageCache::shared()->load(source);
    setImplicitSize(m_image.width(), m_image.height());
    emit source_changed();
    update();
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
    update();
}

QRectF RoundedImage::target_rect(QSizeF image_size, QRectF bounds, FillMode mode) {
    if (mode == Stretch || image_size.isEmpty()) return bounds;
    const QSizeF scaled =
        image_size.scaled(bounds.size(), mode == Cover ? Qt::KeepAspectRatioByExpanding : Qt::KeepAspectRatio);
    return {bounds.x() + (bounds.width() - scaled.width()) / 2, bounds.y() + (bounds.height() - scaled.height()) / 2,
            scaled.width(), scaled.height()};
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
