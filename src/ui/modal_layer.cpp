/*
 * Keeps a layer's place on its window's stack in step with the scene, and passes the stack's count
 * and shade on to attached objects. Completion, a change of window and a change of visibility all
 * lead to update_open, which compares the window the layer should be open in with the stack it is
 * on. Focus and the routing of keys are left to the stack.
 */
#include "ui/modal_layer.hpp"

#include "ui/modal_layer_stack.hpp"

#include <QKeyEvent>
#include <QQuickWindow>

namespace halvenport::ui {

ModalLayerAttached::ModalLayerAttached(QObject* attachee) : QObject(attachee) {
    if (auto* item = qobject_cast<QQuickItem*>(attachee)) {
        connect(item, &QQuickItem::windowChanged, this, &ModalLayerAttached::follow);
        follow(item->window());
    } else if (auto* window = qobject_cast<QQuickWindow*>(attachee)) {
        follow(window);
    }
}

int ModalLayerAttached::open_count() const {
    return m_stack ? m_stack->open_count() : 0;
}

QColor ModalLayerAttached::backdrop() const {
    return m_stack ? m_stack->backdrop() : QColor(Qt::transparent);
}

void ModalLayerAttached::follow(QQuickWindow* window) {
    // Without this, an item moved from window A to B would go on signalling for A's stack. On the
    // first call the handles are empty and disconnecting does nothing.
    disconnect(m_stack_connection);
    disconnect(m_backdrop_connection);
    m_stack = window != nullptr ? &ModalLayerStack::of(*window) : nullptr;
    if (m_stack) {
        m_stack_connection =
            connect(m_stack, &ModalLayerStack::open_count_changed, this, &ModalLayerAttached::open_count_changed);
        m_backdrop_connection =
            connect(m_stack, &ModalLayerStack::backdrop_changed, this, &ModalLayerAttached::backdrop_changed);
    }
    emit open_count_changed();
    emit backdrop_changed();
}

ModalLayer::ModalLayer(QQuickItem* parent) : QQuickItem(parent) {}

ModalLayer::~ModalLayer() {
    // The stack's QPointer to this layer is cleared only later, in ~QObject, so close can still
    // find the entry.
    if (m_stack) m_stack->close(*this);
}

ModalLayerAttached* ModalLayer::qmlAttachedProperties(QObject* object) {
    return new ModalLayerAttached(object);
}

void ModalLayer::set_backdrop(const QColor& backdrop) {
    if (backdrop == m_backdrop) return;
    m_backdrop = backdrop;
    emit backdrop_changed();
}

QQuickItem* ModalLayer::region() {
    QQuickItem* parent = parentItem();
    return parent != nullptr ? parent : this;
}

bool ModalLayer::holds(const QQuickItem* item) {
    QQuickItem* area = region();
    return item != nullptr && (item == area || area->isAncestorOf(item));
}

void ModalLayer::componentComplete() {
    QQuickItem::componentComplete();
    update_open();
}

void ModalLayer::itemChange(ItemChange change, const ItemChangeData& data) {
    QQuickItem::itemChange(change, data);
    if (change == ItemSceneChange || change == ItemVisibleHasChanged) update_open();
}

void ModalLayer::keyPressEvent(QKeyEvent* event) {
    event->accept();
}

void ModalLayer::keyReleaseEvent(QKeyEvent* event) {
    event->accept();
}

void ModalLayer::update_open() {
    // Until the component is complete the layer's siblings may not exist yet.
    QQuickWindow* target = isComponentComplete() && isVisible() ? window() : nullptr;
    if (m_stack && (target == nullptr || &m_stack->window() != target)) {
        ModalLayerStack* stack = m_stack;
        // Cleared before close, whose signals may run handlers that come back here. A move between
        // windows passes both blocks: off the old stack, then onto the new one.
        m_stack = nullptr;
        stack->close(*this);
    }
    if (target != nullptr && !m_stack) {
        m_stack = &ModalLayerStack::of(*target);
        m_stack->open(*this);
    }
}

}  // namespace halvenport::ui
