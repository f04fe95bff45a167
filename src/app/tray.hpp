#pragma once

#include <QObject>

#include <expected>
#include <functional>
#include <memory>
#include <string>

class QMenu;
class QSystemTrayIcon;

namespace halvenport::app {

// True when there is a session bus to ask: its address is in the environment, or the runtime directory
// holds its socket (where busctl looks without an address).
bool session_bus_present();

// True when the desktop's session bus has a status-notifier watcher (KDE's or freedesktop's name),
// asked through busctl; no session bus, or a busctl that cannot run, counts as no.
bool tray_supported();

// The launcher's tray icon with its two-entry menu. Menu choices arrive on the UI thread.
class Tray {
public:
    struct Actions {
        std::function<void()> open;  // "Abrir Halvenport", and a left click on the icon
        std::function<void()> quit;  // "Sair do Halvenport"
    };

    static std::expected<std::unique_ptr<Tray>, std::string> create(Actions actions);
    ~Tray();

    QSystemTrayIcon& icon() { return *m_icon; }
    QMenu& menu() { return *m_menu; }

private:
    Tray() = default;
    std::unique_ptr<QMenu> m_menu;
    std::unique_ptr<QSystemTrayIcon> m_icon;
};

}  // namespace halvenport::app
