#pragma once

#include <QtQml/qqmlregistration.h>
#include <QColor>
#include <QMetaObject>
#include <QObject>
#include <QPointer>
#include <QQuickItem>

namespace halvenport::ui {

class ModalLayerStack;

// What any item can ask about the modal layers of its window, as `ModalLayer.open_count`.
class ModalLayerAttached : public QObject {
    Q_OBJECT
    QML_ANONYMOUS
    /// How many modal layers are open in the item's window; 0 while it is in none.
    Q_PROPERTY(int open_count READ open_count NOTIFY open_count_changed)
    /// The shade the open layers' backdrops lay over the page together; transparent while none dims it.
    Q_PROPERTY(QColor backdrop READ backdrop NOTIFY backdrop_changed)

public:
    explicit ModalLayerAttached(QObject* attachee);

    int open_count() const;
    QColor backdrop() const;

signals:
    void open_count_changed();
    void backdrop_changed();

private:
    void follow(QQuickWindow* window);

    QPointer<ModalLayerStack> m_stack;
    QMetaObject::Connection m_stack_connection;
    QMetaObject::Connection m_backdrop_connection;
};

// Makes its parent item a modal layer of the window: a dialog, panel, menu, or a secondary window's
// whole content. Declared as a child of the item it makes modal:
//
//     CheckoutDialog {
//         id: checkout
//         ModalLayer { onClose_requested: checkout.cancel_checkout() }
//     }
//
// It is open while it is in a window and visible; the last one opened is the topmost. The topmost
// holds the keyboard: it takes the focus when it opens, the focus cannot leave its parent (Tab and
// Backtab go round its controls only), and Escape raises its close_requested instead of reaching any
// control; the owner answers as its own close button or "Cancelar" would. When it closes, the focus
// goes back to where it was before it opened. A dialog that dims the page behind it names its
// backdrop's colour, so the parts of the window outside its region can be dimmed alike.
class ModalLayer : public QQuickItem {
    Q_OBJECT
    QML_ELEMENT
    QML_ATTACHED(halvenport::ui::ModalLayerAttached)
    /// The colour the layer's backdrop lays over the page; transparent (the default) for a layer that
    /// dims nothing, as a menu.
    Q_PROPERTY(QColor backdrop READ backdrop WRITE set_backdrop NOTIFY backdrop_changed)

public:
    explicit ModalLayer(QQuickItem* parent = nullptr);
    ~ModalLayer() override;
    ModalLayer(const ModalLayer&) = delete;
    ModalLayer& operator=(const ModalLayer&) = delete;

    static ModalLayerAttached* qmlAttachedProperties(QObject* object);

    QColor backdrop() const { return m_backdrop; }
    void set_backdrop(const QColor& backdrop);

    // The part of the window this layer holds: its parent item, or itself without one.
    QQuickItem* region();
    // Whether `item` lies inside the region.
    bool holds(const QQuickItem* item);

signals:
    // Escape was pressed while this layer was the topmost.
    void close_requested();
    void backdrop_changed();

protected:
    void componentComplete() override;
    void itemChange(ItemChange change, const ItemChangeData& data) override;
    // Keys that reach the layer itself (nothing inside has the focus) go no further.
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;

private:
    // Opens or closes the layer to match whether it is in a window and visible.
    void update_open();

    QPointer<ModalLayerStack> m_stack;
    QColor m_backdrop = Qt::transparent;
};

}  // namespace halvenport::ui
