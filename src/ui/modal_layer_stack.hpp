#pragma once

#include <QColor>
#include <QObject>
#include <QPointer>
#include <QQuickItem>
#include <QQuickWindow>

#include <vector>

namespace halvenport::ui {

class ModalLayer;

// The modal layers open in one window, in the order they opened, and the window's keyboard while
// any is open: every key goes to the topmost layer, Tab stays inside it, Escape asks it to close.
// Made on first use as a child of its window, so it lives as long as the window. UI thread only.
class ModalLayerStack : public QObject {
    Q_OBJECT

public:
    // The stack of `window`, made on first use.
    static ModalLayerStack& of(QQuickWindow& window);

    int open_count() const { return static_cast<int>(m_layers.size()); }
    // The layer opened last; null while none is open.
    ModalLayer* top() const;
    QQuickWindow& window() const { return m_window; }
    // The open layers' backdrops laid over one another in the order they opened, as they shade the page
    // they cover; transparent while none is open or none dims.
    QColor backdrop() const;

    // Puts `layer` on top and gives it the focus; nothing when it is open already.
    void open(ModalLayer& layer);
    // Takes `layer` off; when it was the topmost, the focus goes back to where it was before the
    // layer opened, or else to the layer now on top.
    void close(ModalLayer& layer);

signals:
    void open_count_changed();
    void backdrop_changed();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    explicit ModalLayerStack(QQuickWindow& window);

    struct Entry {
        QPointer<ModalLayer> layer;
        // What had the focus when the layer opened.
        QPointer<QQuickItem> focus_before;
        QMetaObject::Connection backdrop_connection;
    };

    // Moves the focus into the topmost layer unless it is there already.
    void keep_focus_in(ModalLayer& top);
    // Tab and Backtab: the next control of the focus chain that lies inside the topmost layer.
    void move_focus(ModalLayer& top, bool forward);
    // Run after a close, once the item that closed has left: the focus back into the new topmost
    // layer, or to what had it before the first layer opened.
    void hand_back_focus();

    QQuickWindow& m_window;
    std::vector<Entry> m_layers;
    QPointer<QQuickItem> m_focus_to_restore;
    bool m_hand_back_queued = false;
};

}  // namespace halvenport::ui
