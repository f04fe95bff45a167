/*
 * Draws an SVG file as a single-colour Qt Quick item. The setters store a value, signal the change
 * and request a repaint; the scene graph then reaches paint() through updatePaintNode(), unless
 * the item covers no pixel. paint() keeps no image between calls, so each repaint, including every
 * step of a colour animation, has render() load and tint the file again.
 */
#include "ui/svg_icon.hpp"

#include "ui/painted_item.hpp"

#include <QtQuick/private/qquickaccessibleattached_p.h>
#include <QFile>
#include <QFileInfo>
#include <QPainter>
#include <QQuickWindow>
#include <QSvgRenderer>

namespace halvenport::ui {

namespace {

// QSvgRenderer takes a file name, so "qrc:/Halvenport/icons/mail.svg" becomes
// ":/Halvenport/icons/mail.svg".
QString local_path(const QUrl& url) {
    if (url.scheme() == QStringLiteral("qrc")) return QStringLiteral(":") + url.path();
    if (url.isLocalFile()) return url.toLocalFile();
    return url.toString();
}

}  // namespace

SvgIcon::SvgIcon(QQuickItem* parent) : QQuickPaintedItem(parent) {
    setAntialiasing(true);
    setImplicitSize(24, 24);
}

void SvgIcon::set_source(const QUrl& source) {
    if (m_source == source) return;
    m_source = source;
    emit source_changed();
    // While QML is still creating the item, the name waits for componentComplete(), when the
    // initial properties are in place.
    if (isComponentComplete()) update_accessible_name();
    update();
}

void SvgIcon::componentComplete() {
    QQuickPaintedItem::componentComplete();
    update_accessible_name();
}

void SvgIcon::update_accessible_name() {
    auto* attached =
        qobject_cast<QQuickAccessibleAttached*>(qmlAttachedPropertiesObject<QQuickAccessibleAttached>(this));
    if (attached == nullptr) return;
    attached->setRole(QAccessible::Graphic);
    // Checked on each source change, so a name given in QML survives a new icon.
    if (!attached->wasNameExplicitlySet()) attached->setNameImplicitly(QFileInfo(m_source.path()).completeBaseName());
}

void SvgIcon::set_color(const QColor& color) {
    if (m_color == color) return;
    m_color = color;
    emit color_changed();
    update();
}

QImage SvgIcon::render(const QUrl& source, QSize size, const QColor& color) {
    if (size.isEmpty() || source.isEmpty()) return {};
    QSvgRenderer renderer(local_path(source));
    if (!renderer.isValid()) return {};
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    // A new QImage holds uninitialised memory, and the tint below relies on uncovered pixels
    // having alpha 0.
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    renderer.render(&painter);
    // Keep the coverage, replace the colour.
    painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
    // SourceIn scales the colour by the alpha already there: a half-covered edge pixel tinted at
    // alpha 0.5 ends at 0.25.
    painter.fillRect(image.rect(), color);
    return image;
}

QSGNode* SvgIcon::updatePaintNode(QSGNode* old_node, UpdatePaintNodeData* data) {
    if (covers_no_pixel(*this)) return no_paint_node(old_node);
    return QQuickPaintedItem::updatePaintNode(old_node, data);
}

void SvgIcon::paint(QPainter* painter) {
    const qreal ratio = window() != nullptr ? window()->effectiveDevicePixelRatio() : 1.0;
    const QSize pixels = (size() * ratio).toSize();
    QImage image = render(m_source, pixels, m_color);
    if (image.isNull()) return;
    // At ratio 1.5 a 24-unit item renders 36 pixels wide; without this call the image would be
    // drawn 36 units wide, not 24.
    image.setDevicePixelRatio(ratio);
    painter->drawImage(QPointF(0, 0), image);
}

}  // namespace halvenport::ui
