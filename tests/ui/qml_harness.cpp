/*
 * Loads QML components or whole windows through one engine, then drives them with synthetic
 * pointer and key events and reads back items, rectangles and colours. A load must succeed before
 * the input methods are used, since they send their events to m_window. Input methods end in
 * settle(), so bindings, layouts and deferred deletes have run when they return. The free
 * functions at the end keep no state and work on whatever window or item they are given.
 */
#include "qml_harness.hpp"

#include "launcher/frame/main_window.hpp"
#include "ui/style.hpp"
#include "ui/windows.hpp"

#include <QtQuickTest/quicktest.h>
#include <QCoreApplication>
#include <QQmlComponent>
#include <QTest>

#include <cstdio>

namespace halvenport::ui::testing {

// Each variable is set just when it is unset or empty, so a value given by the caller's
// environment wins. Call it before the QGuiApplication is constructed, because Qt picks its
// platform plugin there.
void use_offscreen_software_rendering() {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    if (qEnvironmentVariableIsEmpty("QT_QUICK_BACKEND")) qputenv("QT_QUICK_BACKEND", "software");
}

QmlHarness::QmlHarness() : m_engine(std::make_unique<QQmlEngine>()) {
    prepare_ui_engine(*m_engine);
}

QmlHarness::~QmlHarness() {
    // QML objects must go before the engine that made them, so the root item goes first, then its
    // window, then the engine.
    m_root.reset();
    m_owned_window.reset();
    m_engine.reset();
    // Flushes objects queued with deleteLater, which would otherwise linger into the next test.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

QQuickItem* QmlHarness::load(const QString& type, const QVariantMap& properties, QSize size) {
    QQmlComponent component(m_engine.get());
    component.setData(
        QStringLiteral("import QtQuick\nimport Halvenport\nimport Halvenport.Launcher\n%1 {}\n").arg(type).toUtf8(),
        QUrl());
    if (!component.isReady()) {
        std::fprintf(stderr, "cannot load %s: %s\n", qPrintable(type), qPrintable(component.errorString()));
        return nullptr;
    }
    // Holds the object until the cast is checked, so something that is not an item is destroyed on
    // the early return.
    std::unique_ptr<QObject> object(component.createWithInitialProperties(properties));
    auto* item = qobject_cast<QQuickItem*>(object.get());
    if (item == nullptr) {
        std::fprintf(stderr, "cannot create %s: %s\n", qPrintable(type), qPrintable(component.errorString()));
        return nullptr;
    }
    m_owned_window = std::make_unique<QQuickWindow>();
    m_owned_window->resize(size);
    item->setParentItem(m_owned_window->contentItem());
    // A component that sizes itself keeps its size; one with no width or height fills the window.
    if (item->width() <= 0) item->setWidth(size.width());
    if (item->height() <= 0) item->setHeight(size.height());
    m_window = m_owned_window.get();
    m_window->show();
    if (!QTest::qWaitForWindowExposed(m_window)) std::fprintf(stderr, "window not exposed\n");
    // setParentItem gives a visual parent but no owner, so m_root keeps the item alive.
    m_root = std::move(object);
    settle();
    return item;
}

QQuickWindow* QmlHarness::load_window(const QString& file, QObject* state, QSize size) {
    // The main window's state comes with its pages, which its QML receives beside it.
    const auto* main_window = qobject_cast<const launcher::MainWindowState*>(state);
    // A frame window comes by its file name, an area's by its full address.
    const QString url = file.startsWith(u"qrc:") ? file : launcher::window_url(file);
    auto window = create_window(*m_engine, url, state, main_window ? main_window->page_properties() : QVariantMap{});
    if (!window) {
        std::fprintf(stderr, "cannot create %s: %s\n", qPrintable(file), window.error().c_str());
        return nullptr;
    }
    m_owned_window = std::move(*window);
    m_window = m_owned_window.get();
    m_window->resize(size);
    m_window->show();
    if (!QTest::qWaitForWindowExposed(m_window)) std::fprintf(stderr, "window not exposed\n");
    settle();
    return m_window;
}

void QmlHarness::settle() {
    for (int round = 0; round < 5; ++round) {
        QCoreApplication::processEvents();
        // A polish can change bindings that schedule another polish, hence several rounds, each
        // waiting at most a second.
        if (m_window != nullptr && QQuickTest::qIsPolishScheduled(m_window)) {
            QQuickTest::qWaitForPolish(m_window, 1000);
        }
    }
    // processEvents leaves deferred deletes queued here, so they are sent explicitly and their
    // consequences processed afterwards.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
}

void QmlHarness::hover(QPoint at) {
    // The first move into a window only enters it; a second one hovers.
    QTest::mouseMove(m_window, at + QPoint(1, 0));
    QTest::mouseMove(m_window, at);
    settle();
}

void QmlHarness::click(QPoint at, Qt::MouseButton button) {
    QTest::mouseMove(m_window, at);
    QTest::mouseClick(m_window, button, Qt::NoModifier, at);
    settle();
}

void QmlHarness::click_item(const QQuickItem* item, Qt::MouseButton button) {
    click(centre_of(item), button);
}

void QmlHarness::press(QPoint at) {
    QTest::mouseMove(m_window, at);
    QTest::mousePress(m_window, Qt::LeftButton, Qt::NoModifier, at);
    settle();
}

void QmlHarness::move_pressed(QPoint at) {
    QTest::mouseMove(m_window, at);
    settle();
}

void QmlHarness::release(QPoint at) {
    QTest::mouseRelease(m_window, Qt::LeftButton, Qt::NoModifier, at);
    settle();
}

void QmlHarness::type(QQuickItem* field, const QString& text) {
    click_item(field);
    keys(text);
}

void QmlHarness::keys(const QString& text) {
    type_keys(m_window, text);
    settle();
}

void type_keys(QQuickWindow* window, const QString& text) {
    for (const QChar c : text) QTest::keyClick(window, c.toLatin1());
}

QQuickItem* find(QQuickItem* root, const QString& name) {
    if (root == nullptr) return nullptr;
    // The root itself is tested first, and with duplicate names the first in depth-first order
    // wins.
    if (root->objectName() == name) return root;
    for (QQuickItem* child : root->childItems())
        if (QQuickItem* found = find(child, name)) return found;
    return nullptr;
}

QRectF window_rect(const QQuickItem* item) {
    return item->mapRectToScene(QRectF(0, 0, item->width(), item->height()));
}

QPoint centre_of(const QQuickItem* item) {
    return window_rect(item).center().toPoint();
}

QColor colour_of(const QObject* item, const char* property) {
    const QByteArray path(property);
    // Splits at the first dot: "border.color" reads the object property "border", then "color" on
    // it, while plain "color" is read directly.
    const int dot = path.indexOf('.');
    if (dot < 0) return item->property(path.constData()).value<QColor>();
    const auto* group = item->property(path.left(dot).constData()).value<QObject*>();
    return group->property(path.mid(dot + 1).constData()).value<QColor>();
}

}  // namespace halvenport::ui::testing
