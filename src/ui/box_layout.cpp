/*
 * Places child items in a row or a column and tells the surrounding layout how small, how large
 * and how big by preference the whole box is. Two passes do the work: invalidate() measures the
 * children, updates the constraints and implicit size and requests a polish, then updatePolish()
 * divides the actual size among the children. Changed constraints travel up through
 * constraints_changed, while final sizes travel down through force_layout(). Neither pass runs by
 * these routes before componentComplete(), which also starts watching the children.
 */
#include "ui/box_layout.hpp"

#include <private/qquickitem_p.h>

#include <QQmlEngine>

#include <algorithm>

namespace halvenport::ui {

namespace {

// NaN marks an attached value that was not set, so an explicit 0 still counts as a value.
double or_default(double value, double fallback) {
    return std::isnan(value) ? fallback : value;
}

// A child's cell along one axis: the attached values where set, else what the child knows.
BoxCell cell_for(const QQuickItem* child, const BoxLayoutAttached* attached, bool horizontal_axis, bool along) {
    BoxCell cell;
    const double implicit = horizontal_axis ? child->implicitWidth() : child->implicitHeight();
    cell.preferred = implicit;
    // A nested layout brings its own minimum and maximum too, so the outer box knows how far the
    // inner one can shrink or grow.
    if (const auto* nested = qobject_cast<const BoxLayout*>(child)) {
        const auto own = horizontal_axis ? nested->width_constraints() : nested->height_constraints();
        cell = {own.minimum, own.preferred, own.maximum, 0};
    }
    if (attached == nullptr) return cell;
    // The attached preferred size and stretch count only along the box; across it only the limits
    // can be overridden. With an implicit width of 80 and an attached minimum of 100 in a row, the
    // cell keeps preferred 80 and minimum 100, and the solver has to reconcile them.
    if (along) {
        cell.minimum = or_default(attached->minimum(), cell.minimum);
        cell.preferred = or_default(attached->preferred(), cell.preferred);
        cell.maximum = or_default(attached->maximum(), cell.maximum);
        cell.stretch = attached->stretch();
    } else {
        cell.minimum = or_default(attached->cross_minimum(), cell.minimum);
        cell.maximum = or_default(attached->cross_maximum(), cell.maximum);
    }
    return cell;
}

bool takes_no_cell(const QQuickItem* child) {
    // explicitVisible is the child's own flag. isVisible() is also false when an ancestor is
    // hidden, which would make a layout on a hidden page measure as empty.
    if (!QQuickItemPrivate::get(const_cast<QQuickItem*>(child))->explicitVisible) return true;
    if (child->inherits("QQuickRepeater")) return true;
    if (child->inherits("QQuickLoader") && child->property("item").value<QObject*>() == nullptr) return true;
    // Passing false looks the attached object up without creating one, so a child that uses no
    // attached values gives null.
    const auto* attached = qobject_cast<BoxLayoutAttached*>(qmlAttachedPropertiesObject<BoxLayout>(child, false));
    return attached != nullptr && attached->ignored();
}

}  // namespace

BoxLayoutAttached::BoxLayoutAttached(QObject* item) : QObject(item) {
    // The parent is looked up at each change, so an item moved to another layout invalidates the
    // one it is in now.
    connect(this, &BoxLayoutAttached::changed, this, [item] {
        const auto* quick_item = qobject_cast<QQuickItem*>(item);
        if (quick_item == nullptr) return;
        if (auto* layout = qobject_cast<BoxLayout*>(quick_item->parentItem())) layout->invalidate();
    });
}

BoxLayout::BoxLayout(QQuickItem* parent) : QQuickItem(parent) {}

BoxLayout::~BoxLayout() {
    // Children outlive this part of the object during teardown; their signals must not reach it.
    for (QQuickItem* child : childItems()) disconnect(child, nullptr, this, nullptr);
}

BoxLayoutAttached* BoxLayout::qmlAttachedProperties(QObject* object) {
    return new BoxLayoutAttached(object);
}

void BoxLayout::set_orientation(Orientation value) {
    set_layout_value(m_orientation, value);
}
void BoxLayout::set_alignment(Alignment value) {
    set_layout_value(m_alignment, value);
}

void BoxLayout::set_spacing(double value) {
    set_layout_value(m_spacing, value);
}
void BoxLayout::set_padding(double value) {
    set_layout_value(m_padding, value);
}
void BoxLayout::set_left_padding(double value) {
    set_layout_value(m_left_padding, value);
}
void BoxLayout::set_right_padding(double value) {
    set_layout_value(m_right_padding, value);
}
void BoxLayout::set_top_padding(double value) {
    set_layout_value(m_top_padding, value);
}
void BoxLayout::set_bottom_padding(double value) {
    set_layout_value(m_bottom_padding, value);
}

// Collected afresh for each pass, in child order. The axis flag true means widths: a column passes
// false for `along` and true for `across`, so it measures heights along and widths across.
std::vector<BoxLayout::Cell> BoxLayout::cells() const {
    std::vector<Cell> out;
    const bool horizontal = m_orientation == Horizontal;
    for (QQuickItem* child : childItems()) {
        if (takes_no_cell(child)) continue;
        const auto* attached = qobject_cast<BoxLayoutAttached*>(qmlAttachedPropertiesObject<BoxLayout>(child, false));
        Cell cell;
        cell.item = child;
        cell.along = cell_for(child, attached, horizontal, true);
        cell.across = cell_for(child, attached, !horizontal, false);
        if (attached != nullptr) {
            cell.fill_cross = attached->fill_cross();
            cell.cross_alignment = attached->cross_alignment();
        }
        out.push_back(cell);
    }
    return out;
}

void BoxLayout::invalidate() {
    if (!isComponentComplete()) return;
    const auto all = cells();
    std::vector<BoxCell> along;
    std::vector<BoxCell> across;
    for (const auto& cell : all) {
        along.push_back(cell.along);
        across.push_back(cell.across);
    }
    const BoxPadding horizontal_padding{left_padding(), right_padding()};
    const BoxPadding vertical_padding{top_padding(), bottom_padding()};
    BoxConstraints width;
    BoxConstraints height;
    if (m_orientation == Horizontal) {
        width = constraints_along(along, horizontal_padding, m_spacing);
        height = constraints_across(across, vertical_padding);
    } else {
        width = constraints_across(across, horizontal_padding);
        height = constraints_along(along, vertical_padding, m_spacing);
    }
    // Comparing with the stored values stops the upward chain at the first layout whose
    // constraints stay the same.
    const bool changed = width.minimum != m_width.minimum || width.preferred != m_width.preferred ||
                         width.maximum != m_width.maximum || height.minimum != m_height.minimum ||
                         height.preferred != m_height.preferred || height.maximum != m_height.maximum;
    // Stored before anything is signalled: both the implicit size signals and constraints_changed
    // can run the outer layout's invalidate(), which reads these values back.
    m_width = width;
    m_height = height;
    setImplicitSize(width.preferred, height.preferred);
    if (changed) emit constraints_changed();
    // Requested even when the constraints are unchanged, because a new alignment, for example,
    // moves children without altering them.
    polish();
}

// Places the children immediately instead of waiting for the scheduled polish.
void BoxLayout::force_layout() {
    if (isComponentComplete()) updatePolish();
}

void BoxLayout::updatePolish() {
    // Sizing a child can lead back here, and the inner call then returns at once. invalidate() is
    // not blocked, so a text whose implicit height changes with its new width still updates the
    // constraints and requests another polish.
    if (m_placing) return;
    m_placing = true;
    const auto all = cells();
    std::vector<BoxCell> along;
    for (const auto& cell : all) along.push_back(cell.along);
    const bool horizontal = m_orientation == Horizontal;
    const BoxPadding main_padding =
        horizontal ? BoxPadding{left_padding(), right_padding()} : BoxPadding{top_padding(), bottom_padding()};
    const BoxPadding cross_padding =
        horizontal ? BoxPadding{top_padding(), bottom_padding()} : BoxPadding{left_padding(), right_padding()};
    const double main_size = horizontal ? width() : height();
    const double cross_total = horizontal ? height() : width();
    // Padding larger than the box leaves 0 rather than a negative size: 15 with 10 on each side
    // gives 0, not -5.
    const double cross_inner = std::max(0.0, cross_total - cross_padding.start - cross_padding.end);
    // The cast relies on both alignment enums using the same numeric values. The spans come back
    // in cell order, so index i below serves both lists.
    const auto spans = solve_box(along, main_size, main_padding, m_spacing, static_cast<BoxAlignment>(m_alignment));

    for (std::size_t i = 0; i < all.size(); ++i) {
        const auto& cell = all[i];
        const double across = cross_size(cell.across, cross_inner, cell.fill_cross);
        double cross_position = cross_padding.start;
        if (!cell.fill_cross) {
            // Only flags of the cross axis count, the end flag wins over the start flag, and with
            // neither the child is centred. With start padding 10, inner size 100 and a child of
            // 40, the position is 10 at the start, 40 centred and 70 at the end.
            const int flags = cell.cross_alignment;
            const bool at_end = horizontal ? (flags & Qt::AlignBottom) : (flags & Qt::AlignRight);
            const bool at_start = horizontal ? (flags & Qt::AlignTop) : (flags & Qt::AlignLeft);
            if (at_end)
                cross_position += cross_inner - across;
            else if (!at_start)
                cross_position += (cross_inner - across) / 2;
        }
        if (horizontal) {
            cell.item->setPosition({spans[i].position, cross_position});
            cell.item->setSize({spans[i].size, across});
        } else {
            cell.item->setPosition({cross_position, spans[i].position});
            cell.item->setSize({across, spans[i].size});
        }
        // Nested layouts place their own children at once, so one forced pass settles the tree.
        if (auto* nested = qobject_cast<BoxLayout*>(cell.item)) nested->force_layout();
    }
    m_placing = false;
}

void BoxLayout::componentComplete() {
    QQuickItem::componentComplete();
    // itemChange() skips children added during creation, so they are all connected here before the
    // first measurement.
    for (QQuickItem* child : childItems()) watch(child);
    invalidate();
}

// Connects whatever can change a child's cell. UniqueConnection keeps a repeated call for the same
// child from invalidating twice per signal.
void BoxLayout::watch(QQuickItem* child) {
    connect(child, &QQuickItem::implicitWidthChanged, this, &BoxLayout::invalidate, Qt::UniqueConnection);
    connect(child, &QQuickItem::implicitHeightChanged, this, &BoxLayout::invalidate, Qt::UniqueConnection);
    connect(child, &QQuickItem::visibleChanged, this, &BoxLayout::invalidate, Qt::UniqueConnection);
    if (auto* nested = qobject_cast<BoxLayout*>(child))
        connect(nested, &BoxLayout::constraints_changed, this, &BoxLayout::invalidate, Qt::UniqueConnection);
    // A loader gets a cell only once it has an item. Its class is not public in Qt, hence the
    // string-based connection, which needs invalidate() to stay a slot.
    if (child->inherits("QQuickLoader"))
        connect(child, SIGNAL(itemChanged()), this, SLOT(invalidate()), Qt::UniqueConnection);
}

void BoxLayout::itemChange(ItemChange change, const ItemChangeData& data) {
    if (change == ItemChildAddedChange && isComponentComplete()) {
        watch(data.item);
        invalidate();
    } else if (change == ItemChildRemovedChange) {
        // A child moved elsewhere lives on, and its later changes must no longer reach this
        // layout.
        disconnect(data.item, nullptr, this, nullptr);
        invalidate();
    }
    QQuickItem::itemChange(change, data);
}

void BoxLayout::geometryChange(const QRectF& new_geometry, const QRectF& old_geometry) {
    QQuickItem::geometryChange(new_geometry, old_geometry);
    // Child positions are relative to this item, so a mere move needs no new placement. A new size
    // needs only the second pass, since the constraints do not depend on it.
    if (new_geometry.size() != old_geometry.size()) polish();
}

}  // namespace halvenport::ui
