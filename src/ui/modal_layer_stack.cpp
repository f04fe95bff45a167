#include "ui/modal_layer_stack.hpp"

#include "ui/modal_layer.hpp"

#include <QKeyEvent>
#include <QSet>

#include <algorithm>

namespace halvenport::ui {

namespace {

// The item that holds the keyboard focus of `window`, also while the window is not active (then
// Qt Quick reports no active focus item, but the focus chain of each scope stays).
QQuickItem* focused_item(const QQuickWindow& window) {
    if (QQuickItem* active = window.activeFocusItem()) return active;
    QQuickItem* item = window.contentItem();
    while (item != nullptr && item->isFocusScope() && item->scopedFocusItem() != nullptr)
        item = item->scopedFocusItem();
    return item;
}

// `top` laid over `below`, as the scene graph blends one translucent item over another.
QColor over(const QColor& top, const QColor& below) {
    if (below.alpha() == 0) return top;
    if (top.alpha() == 0) return below;
    const float a_top = top.alphaF();
    const float a_below = below.alphaF() * (1.0f - a_top);
    const float alpha = a_top + a_below;
    const auto mix = [&](float t, float b) { return (t * a_top + b * a_below) / alpha; };
    return QColor::fromRgbF(mix(top.redF(), below.redF()), mix(top.greenF(), below.greenF()),
                            mix(top.blueF(), below.blueF()), alpha);
}

// Whether the focus can still be given to `item` in `window`.
bool can_take_focus(const QQuickItem* item, const QQuickWindow& window) {
    return item != nullptr && item->window() == &window && item->isVisible() && item->isEnabled();
}

}  // namespace

ModalLayerStack::ModalLayerStack(QQuickWindow& window) : QObject(&window), m_window(window) {
    window.installEventFilter(this);
}

ModalLayerStack& ModalLayerStack::of(QQuickWindow& window) {
    if (auto* found = window.findChild<ModalLayerStack*>(QString(), Qt::FindDirectChildrenOnly)) return *found;
    return *new ModalLayerStack(window);
}

ModalLayer* ModalLayerStack::top() const {
    return m_layers.empty() ? nullptr : m_layers.back().layer.data();
}

QColor ModalLayerStack::backdrop() const {
    QColor shade(Qt::transparent);
    for (const Entry& entry : m_layers)
        if (entry.layer) shade = over(entry.layer->backdrop(), shade);
    return shade;
}

void ModalLayerStack::open(ModalLayer& layer) {
    const auto same = [&](const Entry& entry) { return entry.layer == &layer; };
    if (std::ranges::any_of(m_layers, same)) return;
    QQuickItem* before = focused_item(m_window);
    // A control of the layer that took the focus while it was made keeps it.
    const bool inside = layer.holds(before);
    m_layers.push_back({&layer, inside ? nullptr : before,
                        connect(&layer, &ModalLayer::backdrop_changed, this, &ModalLayerStack::backdrop_changed)});
    if (!inside) layer.forceActiveFocus(Qt::PopupFocusReason);
    emit open_count_changed();
    emit backdrop_changed();
}

void ModalLayerStack::close(ModalLayer& layer) {
    const auto found = std::ranges::find_if(m_layers, [&](const Entry& entry) { return entry.layer == &layer; });
    if (found == m_layers.end()) return;
    const bool was_top = std::next(found) == m_layers.end();
    const QPointer<QQuickItem> before = found->focus_before;
    if (!was_top) {
        // The layer above opened from inside this one: it goes back to where this one would have.
        Entry& above = *std::next(found);
        if (above.focus_before == nullptr || layer.holds(above.focus_before)) above.focus_before = before;
    }
    disconnect(found->backdrop_connection);
    m_layers.erase(found);
    emit open_count_changed();
    emit backdrop_changed();
    if (!was_top) return;
    // The item leaving may be in the middle of being taken out of the scene: the focus moves once
    // it has gone.
    m_focus_to_restore = before;
    if (m_hand_back_queued) return;
    m_hand_back_queued = true;
    QMetaObject::invokeMethod(this, &ModalLayerStack::hand_back_focus, Qt::QueuedConnection);
}

void ModalLayerStack::hand_back_focus() {
    m_hand_back_queued = false;
    QQuickItem* target = m_focus_to_restore;
    m_focus_to_restore = nullptr;
    if (m_window.contentItem() == nullptr) return;
    QQuickItem* now = focused_item(m_window);
    // Qt hands the focus of an item that leaves to the scope around it (a Loader, the window's root);
    // a control that took it since keeps it.
    const bool focus_lost = now == nullptr || (now->isFocusScope() && !now->activeFocusOnTab());
    const bool target_usable = can_take_focus(target, m_window);
    if (ModalLayer* layer = top()) {
        if (target_usable && layer->holds(target) && (focus_lost || !layer->holds(now)))
            target->forceActiveFocus(Qt::PopupFocusReason);
        else if (!layer->holds(now))
            layer->forceActiveFocus(Qt::PopupFocusReason);
    } else if (focus_lost && target_usable) {
        target->forceActiveFocus(Qt::PopupFocusReason);
    }
}

void ModalLayerStack::keep_focus_in(ModalLayer& layer) {
    if (!layer.holds(focused_item(m_window))) layer.forceActiveFocus(Qt::PopupFocusReason);
}

void ModalLayerStack::move_focus(ModalLayer& layer, bool forward) {
    QQuickItem* from = focused_item(m_window);
    if (from == nullptr) return;
    // The chain runs through the whole window and round; each item is looked at once at most.
    QSet<QQuickItem*> seen{from};
    for (QQuickItem* next = from->nextItemInFocusChain(forward); next != nullptr && !seen.contains(next);
         next = next->nextItemInFocusChain(forward)) {
        seen.insert(next);
        if (next != layer.region() && layer.holds(next)) {
            next->forceActiveFocus(forward ? Qt::TabFocusReason : Qt::BacktabFocusReason);
            return;
        }
    }
}

bool ModalLayerStack::eventFilter(QObject* watched, QEvent* event) {
    if (watched != &m_window || (event->type() != QEvent::KeyPress && event->type() != QEvent::KeyRelease))
        return false;
    ModalLayer* layer = top();
    if (layer == nullptr) return false;
    keep_focus_in(*layer);
    const auto& key = static_cast<const QKeyEvent&>(*event);
    const bool press = event->type() == QEvent::KeyPress;
    switch (key.key()) {
        case Qt::Key_Escape:
            // Held down, it closes one layer, not every layer down to the window.
            if (press && !key.isAutoRepeat()) emit layer->close_requested();
            return true;
        case Qt::Key_Tab:
        case Qt::Key_Backtab:
            if (press) move_focus(*layer, key.key() == Qt::Key_Tab && !key.modifiers().testFlag(Qt::ShiftModifier));
            return true;
        default:
            return false;
    }
}

}  // namespace halvenport::ui
