/*
 * Draws a blurred rounded-rectangle shadow on the CPU and shows it through a child canvas larger
 * than the box. Changes to the shape values or the box size end in relayout(), which places the
 * canvas and schedules a repaint; paint() then reads the owner's current values and has render()
 * rasterise, blur and tint the picture. relayout() and paint() each compute the margin, and both
 * must use the same formula or the picture shifts against the canvas.
 */
#include "ui/box_shadow.hpp"

#include <QPainter>
#include <QPainterPath>
#include <QQuickPaintedItem>

#include <algorithm>
#include <cmath>
#include <vector>

namespace halvenport::ui {

class ShadowCanvas final : public QQuickPaintedItem {
public:
    explicit ShadowCanvas(BoxShadow* owner) : QQuickPaintedItem(owner), m_owner(owner) {}

    void paint(QPainter* painter) override {
        const int margin = static_cast<int>(std::ceil(m_owner->blur() + m_owner->spread()));
        // The offset is left out here because relayout() has already moved the canvas by it. With
        // blur 8 and spread 2 the margin is 10, so a 100 x 40 box gives a 120 x 60 image.
        const QImage image = BoxShadow::render(m_owner->size(), m_owner->radius(), m_owner->blur(), m_owner->spread(),
                                               m_owner->color(), margin);
        painter->drawImage(QPointF(0, 0), image);
    }

private:
    BoxShadow* m_owner;
};

namespace {

// One horizontal or vertical box-blur pass over an 8-bit mask.
void box_blur_pass(std::vector<float>& values, int width, int height, int radius, bool horizontal) {
    if (radius <= 0) return;
    std::vector<float> line;
    const int length = horizontal ? width : height;
    const int lines = horizontal ? height : width;
    const float scale = 1.0F / static_cast<float>(2 * radius + 1);
    for (int l = 0; l < lines; ++l) {
        line.assign(static_cast<std::size_t>(length), 0.0F);
        auto at = [&](int i) -> float& {
            return horizontal ? values[static_cast<std::size_t>(l * width + i)]
                              : values[static_cast<std::size_t>(i * width + l)];
        };
        // Samples outside the line count as zero. Sliding this sum along costs one subtraction and
        // one addition per sample, whatever the radius.
        float sum = 0;
        for (int i = -radius; i <= radius; ++i)
            if (i >= 0 && i < length) sum += at(i);
        for (int i = 0; i < length; ++i) {
            // Results go to a separate line because the originals are still needed when they leave
            // the window. With radius 1, the samples 0, 3, 0 become 1, 1, 1.
            line[static_cast<std::size_t>(i)] = sum * scale;
            const int leaving = i - radius;
            const int entering = i + radius + 1;
            if (leaving >= 0) sum -= at(leaving);
            if (entering < length) sum += at(entering);
        }
        for (int i = 0; i < length; ++i) at(i) = line[static_cast<std::size_t>(i)];
    }
}

}  // namespace

QImage BoxShadow::render(QSizeF box, double radius, double blur, double spread, const QColor& color, int margin) {
    const int width = static_cast<int>(std::ceil(box.width())) + 2 * margin;
    const int height = static_cast<int>(std::ceil(box.height())) + 2 * margin;
    if (width <= 0 || height <= 0) return {};

    QImage mask(width, height, QImage::Format_Alpha8);
    mask.fill(0);
    {
        QPainter painter(&mask);
        painter.setRenderHint(QPainter::Antialiasing);
        QPainterPath path;
        const QRectF shape(margin - spread, margin - spread, box.width() + 2 * spread, box.height() + 2 * spread);
        // A negative spread shrinks the shape and may exceed the radius, so the corner stops at 0.
        const double corner = std::max(0.0, radius + spread);
        path.addRoundedRect(shape, corner, corner);
        painter.fillPath(path, Qt::black);
    }

    // A blur radius r is a Gaussian of sigma r / 2; three box passes approximate it.
    const double sigma = blur / 2.0;
    // Three boxes of radius r have a combined variance of r(r + 1); setting that equal to sigma
    // squared and solving for r gives this formula. Blur 8 means sigma 4 and radius 4; blur 0
    // gives radius 0, which skips the passes.
    const int box_radius = static_cast<int>(std::lround(std::sqrt(sigma * sigma + 1.0 / 4.0) - 0.5));
    std::vector<float> values(static_cast<std::size_t>(width * height));
    for (int y = 0; y < height; ++y) {
        // Read row by row, since QImage may pad its scan lines beyond the width.
        const uchar* row = mask.constScanLine(y);
        for (int x = 0; x < width; ++x) values[static_cast<std::size_t>(y * width + x)] = row[x];
    }
    for (int pass = 0; pass < 3; ++pass) {
        box_blur_pass(values, width, height, box_radius, true);
        box_blur_pass(values, width, height, box_radius, false);
    }

    QImage out(width, height, QImage::Format_ARGB32_Premultiplied);
    const double alpha = color.alphaF();
    for (int y = 0; y < height; ++y) {
        auto* row = reinterpret_cast<QRgb*>(out.scanLine(y));
        for (int x = 0; x < width; ++x) {
            const double coverage = values[static_cast<std::size_t>(y * width + x)] / 255.0 * alpha;
            // The clamp absorbs rounding drift from the running float sums.
            const int a = std::clamp(static_cast<int>(std::lround(coverage * 255.0)), 0, 255);
            row[x] = qPremultiply(qRgba(color.red(), color.green(), color.blue(), a));
        }
    }
    return out;
}

BoxShadow::BoxShadow(QQuickItem* parent) : QQuickItem(parent), m_canvas(new ShadowCanvas(this)) {
    // A negative z puts the canvas behind the box's other children.
    m_canvas->setZ(-1);
    relayout();
}

void BoxShadow::assign(double& field, double value) {
    if (field == value) return;
    field = value;
    emit shadow_changed();
    relayout();
}

// Colour does not affect the margin, so a repaint is enough and the canvas keeps its geometry.
void BoxShadow::set_color(const QColor& value) {
    if (m_color == value) return;
    m_color = value;
    emit shadow_changed();
    m_canvas->update();
}

void BoxShadow::geometryChange(const QRectF& new_geometry, const QRectF& old_geometry) {
    QQuickItem::geometryChange(new_geometry, old_geometry);
    // A pure move needs nothing, as the canvas is a child and travels along.
    if (new_geometry.size() != old_geometry.size()) relayout();
}

void BoxShadow::relayout() {
    const double margin = std::ceil(m_blur + m_spread);
    m_canvas->setPosition({m_offset_x - margin, m_offset_y - margin});
    m_canvas->setSize({std::ceil(width()) + 2 * margin, std::ceil(height()) + 2 * margin});
    // Requested explicitly because a new radius, for one, changes the picture but not the canvas
    // size.
    m_canvas->update();
}

}  // namespace halvenport::ui
