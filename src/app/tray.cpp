/*
 * Shows the launcher's tray icon and its menu, after checking that the desktop can display one.
 * The check goes from cheap to costly: first whether a session bus exists, then a busctl process
 * for each known watcher name. Creation repeats that check and returns an error text at the first
 * step that fails, so no half-built tray reaches the caller.
 */
#include "app/tray.hpp"

#include "base/process.hpp"
#include "base/text.hpp"

#include <QGuiApplication>
#include <QIcon>
#include <QImage>
#include <QMenu>
#include <QPainter>
#include <QSvgRenderer>
#include <QSystemTrayIcon>

#include <sys/stat.h>

#include <filesystem>

namespace halvenport::app {

bool session_bus_present() {
    // An empty variable counts as unset and falls through to the socket test.
    if (const auto address = base::env_text("DBUS_SESSION_BUS_ADDRESS"); address && !address->empty()) return true;
    const auto runtime_dir = base::env_text("XDG_RUNTIME_DIR");
    if (!runtime_dir || runtime_dir->empty()) return false;
    struct stat st {};
    // With XDG_RUNTIME_DIR set to `/run/user/1000` this looks for `/run/user/1000/bus`; a plain
    // file of that name does not count.
    return ::stat((std::filesystem::path(*runtime_dir) / "bus").c_str(), &st) == 0 && S_ISSOCK(st.st_mode);
}

bool tray_supported() {
    // Without a bus, busctl would only say on every start that it found none.
    if (!session_bus_present()) return false;
    for (const char* watcher : {"org.kde.StatusNotifierWatcher", "org.freedesktop.StatusNotifierWatcher"}) {
        const auto output =
            base::run_capture({"busctl", "--user", "call", "org.freedesktop.DBus", "/org/freedesktop/DBus",
                               "org.freedesktop.DBus", "NameHasOwner", "s", watcher});
        // busctl prints a boolean reply as its type and value, so an owned name gives `b true`.
        // After `b false` or a failed run the next name is tried.
        if (output && output->find("b true") != std::string::npos) return true;
    }
    return false;
}

namespace {

std::expected<QImage, std::string> launcher_icon_image() {
    QSvgRenderer renderer(QStringLiteral(":/Halvenport/icons/halvenport.svg"));
    if (!renderer.isValid()) return std::unexpected(std::string("the built-in icon could not be read"));
    QImage image(256, 256, QImage::Format_RGBA8888);
    // A new QImage holds undefined pixels, so it is cleared before the icon is drawn over it.
    image.fill(Qt::transparent);
    QPainter painter(&image);
    renderer.render(&painter);
    return image;
}

}  // namespace

std::expected<std::unique_ptr<Tray>, std::string> Tray::create(Actions actions) {
    if (!tray_supported())
        return std::unexpected(
            std::string("System tray is not supported or no tray watcher is active on this desktop"));

    // The constructor is private, which std::make_unique cannot call.
    std::unique_ptr<Tray> tray(new Tray());
    tray->m_menu = std::make_unique<QMenu>();
    QObject::connect(tray->m_menu->addAction(QStringLiteral("Abrir Halvenport")), &QAction::triggered,
                     [open = actions.open] { open(); });
    tray->m_menu->addSeparator();
    QObject::connect(tray->m_menu->addAction(QStringLiteral("Sair do Halvenport")), &QAction::triggered,
                     [quit = actions.quit] { quit(); });

    auto image = launcher_icon_image();
    if (!image) return std::unexpected("Falha ao decodificar imagem para a bandeja: " + image.error());
    const QIcon icon(QPixmap::fromImage(*image));
    if (icon.isNull()) return std::unexpected(std::string("Falha ao inicializar o ícone na bandeja do sistema"));

    // Qt must see a usable tray too, or the launcher would believe in an icon nobody sees.
    if (!QSystemTrayIcon::isSystemTrayAvailable())
        return std::unexpected(std::string("Falha ao criar ícone da bandeja: nenhuma bandeja disponível para o Qt"));
    tray->m_icon = std::make_unique<QSystemTrayIcon>(icon);
    tray->m_icon->setToolTip(QStringLiteral("Halvenport - Orvek Studios"));
    // The icon does not take ownership of the menu. The menu's member is declared first and so
    // destroyed last, which keeps it alive as long as the icon.
    tray->m_icon->setContextMenu(tray->m_menu.get());
    QObject::connect(tray->m_icon.get(), &QSystemTrayIcon::activated,
                     [open = actions.open](QSystemTrayIcon::ActivationReason reason) {
                         // Only a plain click opens the launcher; other reasons, such as the
                         // request for the context menu, are ignored.
                         if (reason == QSystemTrayIcon::Trigger) open();
                     });
    tray->m_icon->show();
    return tray;
}

// Defined here because the header only forward-declares the Qt types, and unique_ptr needs them
// complete to delete them.
Tray::~Tray() = default;

}  // namespace halvenport::app
