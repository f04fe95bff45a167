#pragma once

#include "ui/box_solver.hpp"

#include <QtQml/qqmlregistration.h>
#include <QPointer>
#include <QQuickItem>

#include <cmath>
#include <limits>

namespace halvenport::ui {

class BoxLayout;

// The per-child constraints of a BoxLayout (`BoxLayout.minimum: 48` on a child). Sizes left
// unset (NaN) come from the child: a nested BoxLayout's own constraints, else 0 minimum, the
// implicit size as preferred and no maximum. Along/cross refer to the parent layout's axis.
class BoxLayoutAttached : public QObject {
    Q_OBJECT
    QML_ANONYMOUS
    Q_PROPERTY(double minimum READ minimum WRITE set_minimum NOTIFY changed)
    Q_PROPERTY(double preferred READ preferred WRITE set_preferred NOTIFY changed)
    Q_PROPERTY(double maximum READ maximum WRITE set_maximum NOTIFY changed)
    Q_PROPERTY(double stretch READ stretch WRITE set_stretch NOTIFY changed)
    Q_PROPERTY(double cross_minimum READ cross_minimum WRITE set_cross_minimum NOTIFY changed)
    Q_PROPERTY(double cross_maximum READ cross_maximum WRITE set_cross_maximum NOTIFY changed)
    /// Across the axis the child takes the layout's inner size (true) or its preferred size (false).
    Q_PROPERTY(bool fill_cross READ fill_cross WRITE set_fill_cross NOTIFY changed)
    /// Where a child that does not fill sits across the axis: Qt.AlignLeft/Top, Center, Right/Bottom.
    Q_PROPERTY(int cross_alignment READ cross_alignment WRITE set_cross_alignment NOTIFY changed)
    /// Ignored children are neither placed nor counted.
    Q_PROPERTY(bool ignored READ ignored WRITE set_ignored NOTIFY changed)

public:
    explicit BoxLayoutAttached(QObject* item);

    double minimum() const { return m_minimum; }
    double preferred() const { return m_preferred; }
    double maximum() const { return m_maximum; }
    double stretch() const { return m_stretch; }
    double cross_minimum() const { return m_cross_minimum; }
    double cross_maximum() const { return m_cross_maximum; }
    bool fill_cross() const { return m_fill_cross; }
    int cross_alignment() const { return m_cross_alignment; }
    bool ignored() const { return m_ignored; }

    void set_minimum(double value) { assign(m_minimum, value); }
    void set_preferred(double value) { assign(m_preferred, value); }
    void set_maximum(double value) { assign(m_maximum, value); }
    void set_stretch(double value) { assign(m_stretch, value); }
    void set_cross_minimum(double value) { assign(m_cross_minimum, value); }
    void set_cross_maximum(double value) { assign(m_cross_maximum, value); }
    void set_fill_cross(bool value) { assign(m_fill_cross, value); }
    void set_cross_alignment(int value) { assign(m_cross_alignment, value); }
    void set_ignored(bool value) { assign(m_ignored, value); }

signals:
    void changed();

private:
    template <typename T>
    void assign(T& field, T value) {
        if (field == value || (std::isnan(double(field)) && std::isnan(double(value)))) return;
        field = value;
        emit changed();
    }

    static constexpr double kUnset = std::numeric_limits<double>::quiet_NaN();
    double m_minimum = kUnset;
    double m_preferred = kUnset;
    double m_maximum = kUnset;
    double m_stretch = 0;
    double m_cross_minimum = kUnset;
    double m_cross_maximum = kUnset;
    bool m_fill_cross = true;
    int m_cross_alignment = Qt::AlignCenter;
    bool m_ignored = false;
};

// A row or column of child items with minimum/preferred/maximum sizes, stretch factors,
// padding, spacing and the alignments of BoxAlignment (Qt Quick Layouts has no stretch factors).
// Its implicit size is its preferred size; its own constraints are exposed for nesting.
// Repeaters, Loaders without an item, invisible and ignored children take no cell.
class BoxLayout : public QQuickItem {
    Q_OBJECT
    QML_ELEMENT
    QML_ATTACHED(halvenport::ui::BoxLayoutAttached)
    Q_PROPERTY(Orientation orientation READ orientation WRITE set_orientation NOTIFY layout_changed)
    Q_PROPERTY(Alignment alignment READ alignment WRITE set_alignment NOTIFY layout_changed)
    Q_PROPERTY(double spacing READ spacing WRITE set_spacing NOTIFY layout_changed)
    Q_PROPERTY(double padding READ padding WRITE set_padding NOTIFY layout_changed)
    /// Side paddings; a negative value (the default) takes `padding`.
    Q_PROPERTY(double left_padding READ left_padding WRITE set_left_padding NOTIFY layout_changed)
    Q_PROPERTY(double right_padding READ right_padding WRITE set_right_padding NOTIFY layout_changed)
    Q_PROPERTY(double top_padding READ top_padding WRITE set_top_padding NOTIFY layout_changed)
    Q_PROPERTY(double bottom_padding READ bottom_padding WRITE set_bottom_padding NOTIFY layout_changed)
    Q_PROPERTY(double minimum_width READ minimum_width NOTIFY constraints_changed)
    Q_PROPERTY(double maximum_width READ maximum_width NOTIFY constraints_changed)
    Q_PROPERTY(double minimum_height READ minimum_height NOTIFY constraints_changed)
    Q_PROPERTY(double maximum_height READ maximum_height NOTIFY constraints_changed)

public:
    enum Orientation { Horizontal, Vertical };
    Q_ENUM(Orientation)
    enum Alignment { Start, End, Center, Stretch, SpaceBetween, SpaceAround, SpaceEvenly };
    Q_ENUM(Alignment)

    explicit BoxLayout(QQuickItem* parent = nullptr);
    ~BoxLayout() override;
    static BoxLayoutAttached* qmlAttachedProperties(QObject* object);

    Orientation orientation() const { return m_orientation; }
    Alignment alignment() const { return m_alignment; }
    double spacing() const { return m_spacing; }
    double padding() const { return m_padding; }
    double left_padding() const { return side(m_left_padding); }
    double right_padding() const { return side(m_right_padding); }
    double top_padding() const { return side(m_top_padding); }
    double bottom_padding() const { return side(m_bottom_padding); }
    void set_orientation(Orientation value);
    void set_alignment(Alignment value);
    void set_spacing(double value);
    void set_padding(double value);
    void set_left_padding(double value);
    void set_right_padding(double value);
    void set_top_padding(double value);
    void set_bottom_padding(double value);

    double minimum_width() const { return m_width.minimum; }
    double maximum_width() const { return m_width.maximum; }
    double minimum_height() const { return m_height.minimum; }
    double maximum_height() const { return m_height.maximum; }
    BoxConstraints width_constraints() const { return m_width; }
    BoxConstraints height_constraints() const { return m_height; }

    // Places the children now (tests and screenshots need not wait for a frame).
    Q_INVOKABLE void force_layout();

public slots:
    // Recomputes the constraints now and places the children at the next polish.
    void invalidate();

signals:
    void layout_changed();
    void constraints_changed();

protected:
    void componentComplete() override;
    void updatePolish() override;
    void itemChange(ItemChange change, const ItemChangeData& data) override;
    void geometryChange(const QRectF& new_geometry, const QRectF& old_geometry) override;

private:
    struct Cell {
        QQuickItem* item = nullptr;
        BoxCell along;
        BoxCell across;
        bool fill_cross = true;
        int cross_alignment = Qt::AlignCenter;
    };

    double side(double value) const { return value < 0 ? m_padding : value; }
    template <typename T>
    void set_layout_value(T& field, T value) {
        if (field == value) return;
        field = value;
        emit layout_changed();
        invalidate();
    }
    std::vector<Cell> cells() const;
    void watch(QQuickItem* child);

    Orientation m_orientation = Horizontal;
    Alignment m_alignment = Stretch;
    double m_spacing = 0;
    double m_padding = 0;
    double m_left_padding = -1;
    double m_right_padding = -1;
    double m_top_padding = -1;
    double m_bottom_padding = -1;
    BoxConstraints m_width;
    BoxConstraints m_height;
    bool m_placing = false;
};

}  // namespace halvenport::ui
