/*
 * Draws the rounded gradient box in software through QPainter. A setter that really changes a
 * value emits look_changed and schedules an update; updatePaintNode then bypasses the painting
 * when the item covers no pixel, and otherwise the base class has paint fill the item. The border
 * is no stroke but a full shape in the border colour with a smaller gradient shape on top.
 */
#include "ui/gradient_rect.hpp"

#include "ui/painted_item.hpp"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

#include <cmath>
#include <numbers>

namespace halvenport::ui {

GradientRect::GradientRect(QQuickItem* parent) : QQuickPaintedItem(parent) {
    setAntialiasing(true);
}

void GradientRect::set_angle(double value) {
    assign(m_angle, value);
}
void GradientRect::set_start_color(const QColor& value) {
    assign(m_start_color, value);
}
void GradientRect::set_end_color(const QColor& value) {
    assign(m_end_color, value);
}
void GradientRect::set_radius(double value) {
    assign(m_radius, value);
}
void GradientRect::set_border_width(double value) {
    assign(m_border_width, value);
}
void GradientRect::set_border_color(const QColor& value) {
    assign(m_border_color, value);
}

QLineF GradientRect::gradient_line(QSizeF size, double degrees) {
    const double radians = degrees * std::numbers::pi / 180.0;
    const double dx = std::sin(radians);
    // Item y grows downward, so the minus makes 0 degrees point up: (0, -1).
    const double dy = -std::cos(radians);
    // The line passes through the centre and is long enough for the corners to reach 0 and 1.
    const double half = (std::abs(size.width() * dx) + std::abs(size.height() * dy)) / 2.0;
    const QPointF centre(size.width() / 2, size.height() / 2);
    // A 200x100 box at 90 degrees has half = 100 and runs from (0, 50) to (200, 50).
    return {centre - QPointF(dx, dy) * half, centre + QPointF(dx, dy) * half};
}

QSGNode* GradientRect::updatePaintNode(QSGNode* old_node, UpdatePaintNodeData* data) {
    if (covers_no_pixel(*this)) return no_paint_node(old_node);
    return QQuickPaintedItem::updatePaintNode(old_node, data);
}

void GradientRect::paint(QPainter* painter) {
    const QRectF bounds(0, 0, width(), height());
    const QLineF line = gradient_line(bounds.size(), m_angle);
    QLinearGradient gradient(line.p1(), line.p2());
    gradient.setColorAt(0, m_start_color);
    gradient.setColorAt(1, m_end_color);
    painter->setRenderHint(QPainter::Antialiasing);
    QPainterPath outer;
    outer.addRoundedRect(bounds, m_radius, m_radius);
    if (m_border_width > 0 && m_border_color.alpha() > 0) {
        painter->fillPath(outer, m_border_color);
        const QRectF inner = bounds.adjusted(m_border_width, m_border_width, -m_border_width, -m_border_width);
        // Radius 8 with border 2 gives 6, which keeps the border evenly wide round the corners; a
        // border wider than the radius gives square inner corners.
        const double inner_radius = std::max(0.0, m_radius - m_border_width);
        QPainterPath fill;
        fill.addRoundedRect(inner, inner_radius, inner_radius);
        // The gradient still spans the outer bounds, so the border hides its outermost part.
        painter->fillPath(fill, gradient);
    } else {
        painter->fillPath(outer, gradient);
    }
}

}  // namespace halvenport::ui
