#include "ui/windows.hpp"

#include <QGuiApplication>
#include <QIcon>
#include <QQmlComponent>

namespace halvenport::ui {

std::expected<std::unique_ptr<QQuickWindow>, std::string> create_window(QQmlEngine& engine, const QString& url,
                                                                        QObject* state, const QVariantMap& properties) {
    if (QGuiApplication::instance() == nullptr) return std::unexpected("no UI application is running");
    QQmlComponent component(&engine, QUrl(url));
    if (!component.isReady()) return std::unexpected(component.errorString().toStdString());
    QVariantMap initial = properties;
    initial.insert(QStringLiteral("win"), QVariant::fromValue(state));
    std::unique_ptr<QObject> object(component.createWithInitialProperties(initial));
    if (!object) return std::unexpected(component.errorString().toStdString());
    auto* window = qobject_cast<QQuickWindow*>(object.get());
    if (window == nullptr) return std::unexpected(url.toStdString() + " is not a window");
    object.release();
    QQmlEngine::setObjectOwnership(window, QQmlEngine::CppOwnership);
    // One icon for the whole application, which every window shows, not one per window: the X11 window
    // system is sent each window's icon drawn at four sizes, and the drawings are kept under the icon's own
    // key, so a new icon for every login window made kept about 85 KiB per account switch.
    if (QGuiApplication::windowIcon().isNull())
        QGuiApplication::setWindowIcon(QIcon(QStringLiteral(":/Halvenport/icons/halvenport.svg")));
    // A closed window is hidden, not destroyed: its scene graph, textures and graphics context go with
    // the hiding and are made again when it shows, so windows opened once cost nothing afterwards.
    window->setPersistentSceneGraph(false);
    window->setPersistentGraphics(false);
    return std::unique_ptr<QQuickWindow>(window);
}

}  // namespace halvenport::ui
