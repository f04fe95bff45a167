#pragma once

#include <QtQml/qqmlregistration.h>
#include <QColor>
#include <QQuickPaintedItem>

namespace halvenport::ui {

// A rounded rectangle filled with a two-stop linear gradient at a CSS angle (0 deg points up,
// 90 deg right, 135 deg to the bottom-right corner), with an optional border. Qt Quick's
// Rectangle only does vertical or horizontal gradients.
class GradientRect : public QQuickPaintedItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(double angle READ angle WRITE set_angle NOTIFY look_changed)
    Q_PROPERTY(QColor start_color READ start_color WRITE set_start_color NOTIFY look_changed)
    Q_PROPERTY(QColor end_color READ end_color WRITE set_end_color NOTIFY look_changed)
    Q_PROPERTY(double radius READ radius WRITE set_radius NOTIFY look_changed)
    Q_PROPERTY(double border_width READ border_width WRITE set_border_width NOTIFY look_changed)
    Q_PROPERTY(QColor border_color READ border_color WRITE set_border_color NOTIFY look_changed)

public:
    explicit GradientRect(QQuickItem* parent = nullptr);

    double angle() const { return m_angle; }
    QColor start_color() const { return m_start_color; }
    QColor end_color() const { return m_end_color; }
    double radius() const { return m_radius; }
    double border_width() const { return m_border_width; }
    QColor border_color() const { return m_border_color; }
    void set_angle(double value);
    void set_start_color(const QColor& value);
    void set_end_color(const QColor& value);
    void set_radius(double value);
    void set_border_width(double value);
    void set_border_color(const QColor& value);

    void paint(QPainter* painter) override;
    QSGNode* updatePaintNode(QSGNode* old_node, UpdatePaintNodeData* data) override;

    // The gradient line of a CSS linear-gradient at `degrees` over a box of `size`.
    static QLineF gradient_line(QSizeF size, double degrees);

signals:
    void look_changed();

private:
    template <typename T>
    void assign(T& field, const T& value) {
        if (field == value) return;
        field = value;
        emit look_changed();
        update();
    }

    double m_angle = 180;
    QColor m_start_color = Qt::black;
    QColor m_end_color = Qt::black;
    double m_radius = 0;
    double m_border_width = 0;
    QColor m_border_color = Qt::transparent;
};

}  // namespace halvenport::ui
