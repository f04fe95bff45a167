#pragma once

// Loads components of the Halvenport QML modules (the kit's, Halvenport, and the frame's,
// Halvenport.Launcher) into an off-screen window and lets tests look at and poke what a user would
// see.

#include <QColor>
#include <QPoint>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QString>
#include <QVariantMap>

#include <memory>

namespace halvenport::ui::testing {

// Off-screen, software-rendered: the defaults tests run with, whatever the environment says.
void use_offscreen_software_rendering();

class QmlHarness {
public:
    QmlHarness();
    ~QmlHarness();

    QQmlEngine& engine() { return *m_engine; }

    // Creates `type` of the Halvenport or Halvenport.Launcher module with `properties` inside a window
    // of `size`; null (with the errors printed) when it cannot be created.
    QQuickItem* load(const QString& type, const QVariantMap& properties, QSize size = {1040, 640});
    // Creates one of the frame's windows (qml/<file> of Halvenport.Launcher), or an area's window by its
    // qrc URL, with `win` bound to `state`.
    QQuickWindow* load_window(const QString& file, QObject* state, QSize size = {1040, 640});

    QQuickWindow* window() const { return m_window; }

    // Runs pending polishes (layouts), binding updates and deferred deletes.
    void settle();

    // Pointer input in window coordinates.
    void hover(QPoint at);
    void click(QPoint at, Qt::MouseButton button = Qt::LeftButton);
    void click_item(const QQuickItem* item, Qt::MouseButton button = Qt::LeftButton);
    void press(QPoint at);
    void move_pressed(QPoint at);
    void release(QPoint at);
    // Clicks into `field` and types `text` (Latin-1) there, key by key.
    void type(QQuickItem* field, const QString& text);
    // Types `text` (Latin-1) into whatever has the keyboard focus.
    void keys(const QString& text);

private:
    std::unique_ptr<QQmlEngine> m_engine;
    std::unique_ptr<QQuickWindow> m_owned_window;
    std::unique_ptr<QObject> m_root;
    QQuickWindow* m_window = nullptr;
};

// Types `text` (Latin-1) key by key into the item of `window` that has the keyboard focus.
void type_keys(QQuickWindow* window, const QString& text);

// The item named `name` below `root` (depth-first over visual children); null if none.
QQuickItem* find(QQuickItem* root, const QString& name);
// Rectangle of `item` in window coordinates.
QRectF window_rect(const QQuickItem* item);
QPoint centre_of(const QQuickItem* item);
// A colour property of `item`; `property` may name a grouped property, as "border.color".
QColor colour_of(const QObject* item, const char* property = "color");

}  // namespace halvenport::ui::testing
