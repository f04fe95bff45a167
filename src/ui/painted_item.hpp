#pragma once

#include <QQuickPaintedItem>
#include <QSGNode>
#include <QtMath>

namespace halvenport::ui {

// Qt Quick paints a painted item into a pixmap of its size rounded to whole pixels, so an item less than
// half a pixel wide or high (a progress fill at its first bytes) gets a pixmap of no pixels, and every call
// on its painter warns on the console. Such an item shows nothing: our painted items give it no node.
inline bool covers_no_pixel(const QQuickItem& item) {
    return qRound(item.width()) <= 0 || qRound(item.height()) <= 0;
}

// What updatePaintNode answers while the item covers no pixel: no node, the old one deleted, as Qt
// itself does for an item of no size.
inline QSGNode* no_paint_node(QSGNode* old_node) {
    delete old_node;
    return nullptr;
}

}  // namespace halvenport::ui
