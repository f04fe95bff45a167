#include "ui/main_window.hpp"

#include <QGuiApplication>
#include <QIcon>
#include <QQmlComponent>

namespace halvenport::ui {

std::expected<std::unique_ptr<QQuickWindow>, std::string> create_window(QQmlEngine& engine, const QString& file,
                                                                        QObject* state, const QVariantMap& properties) {
    if (QGuiApplication::instance() == nullptr) return std::unexpected("no UI application is running");
    // An area's window comes by its full address; the shell's by its file name.
    const QUrl url(file.startsWith(u"qrc:") ? file : QStringLiteral("qrc:/Halvenport/windows/") + file);
    QQmlComponent component(&engine, url);
    if (!component.isReady()) return std::unexpected(component.errorString().toStdString());
    QVariantMap initial = properties;
    initial.insert(QStringLiteral("win"), QVariant::fromValue(state));
    std::unique_ptr<QObject> object(component.createWithInitialProperties(initial));
    if (!object) return std::unexpected(component.errorString().toStdString());
    auto* window = qobject_cast<QQuickWindow*>(object.get());
    if (window == nullptr) return std::unexpected(file.toStdString() + " is not a window");
    object.release();
    QQmlEngine::setObjectOwnership(window, QQmlEngine::CppOwnership);
    window->setIcon(QIcon(QStringLiteral(":/Halvenport/icons/halvenport.svg")));
    // A closed window is hidden, not destroyed: its scene graph, textures and graphics context go with
    // the hiding and are made again when it shows, so windows opened once cost nothing afterwards.
    window->setPersistentSceneGraph(false);
    window->setPersistentGraphics(false);
    return std::unique_ptr<QQuickWindow>(window);
}

MainWindow::MainWindow(std::unique_ptr<MainWindowState> state, std::unique_ptr<QQuickWindow> window)
    : m_state(std::move(state)), m_window(std::move(window)) {
    m_state->attach_window(m_window.get());
}

MainWindow::~MainWindow() {
    // The QML bindings read the state until the window is gone.
    m_window.reset();
    m_state.reset();
}

std::expected<std::unique_ptr<MainWindow>, std::string> MainWindow::create(QQmlEngine& engine, MainWindowPages pages) {
    auto state = std::make_unique<MainWindowState>(std::move(pages));
    QQmlEngine::setObjectOwnership(state.get(), QQmlEngine::CppOwnership);
    auto window = create_window(engine, QStringLiteral("MainWindow.qml"), state.get(), state->page_properties());
    if (!window) return std::unexpected(window.error());
    return std::unique_ptr<MainWindow>(new MainWindow(std::move(state), std::move(*window)));
}

}  // namespace halvenport::ui
