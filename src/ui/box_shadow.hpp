#pragma once

#include <QtQml/qqmlregistration.h>
#include <QColor>
#include <QImage>
#include <QQuickItem>

namespace halvenport::ui {

class ShadowCanvas;

// A CSS-like box shadow drawn without shaders: place it at the box's own geometry; the blurred
// shadow (offset, blur radius, spread) is painted around it by an inner item that may extend
// beyond these bounds.
class BoxShadow : public QQuickItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(double radius READ radius WRITE set_radius NOTIFY shadow_changed)
    Q_PROPERTY(double offset_x READ offset_x WRITE set_offset_x NOTIFY shadow_changed)
    Q_PROPERTY(double offset_y READ offset_y WRITE set_offset_y NOTIFY shadow_changed)
    Q_PROPERTY(double blur READ blur WRITE set_blur NOTIFY shadow_changed)
    Q_PROPERTY(double spread READ spread WRITE set_spread NOTIFY shadow_changed)
    Q_PROPERTY(QColor color READ color WRITE set_color NOTIFY shadow_changed)

public:
    explicit BoxShadow(QQuickItem* parent = nullptr);

    double radius() const { return m_radius; }
    double offset_x() const { return m_offset_x; }
    double offset_y() const { return m_offset_y; }
    double blur() const { return m_blur; }
    double spread() const { return m_spread; }
    QColor color() const { return m_color; }
    void set_radius(double value) { assign(m_radius, value); }
    void set_offset_x(double value) { assign(m_offset_x, value); }
    void set_offset_y(double value) { assign(m_offset_y, value); }
    void set_blur(double value) { assign(m_blur, value); }
    void set_spread(double value) { assign(m_spread, value); }
    void set_color(const QColor& value);

    // The shadow picture for a box of `box` size, `margin` pixels bigger on each side.
    static QImage render(QSizeF box, double radius, double blur, double spread, const QColor& color, int margin);

signals:
    void shadow_changed();

protected:
    void geometryChange(const QRectF& new_geometry, const QRectF& old_geometry) override;

private:
    void assign(double& field, double value);
    void relayout();

    ShadowCanvas* m_canvas = nullptr;
    double m_radius = 0;
    double m_offset_x = 0;
    double m_offset_y = 0;
    double m_blur = 0;
    double m_spread = 0;
    QColor m_color = QColor(0, 0, 0, 128);
};

}  // namespace halvenport::ui
