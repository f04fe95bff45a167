#pragma once

#include "library/interface/library_folder_item.hpp"
#include "ui/qml_macros.hpp"

#include <QtQml/qqmlregistration.h>
#include <QObject>
#include <QPointer>
#include <QQuickWindow>
#include <QString>

namespace halvenport::system {

// The launcher's settings window: its whole interface. Its controller fills the properties each
// time it opens the window and serves the nine callbacks; the window never writes the configuration.
// UI thread only.
class SettingsWindowState : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("created by the settings controller")

    /// The server base URL field (two-way).
    HP_PROPERTY(QString, server_url)
    /// The directory new installations use (two-way with its field).
    HP_PROPERTY(QString, install_dir)
    /// Extra launch arguments for games, separated by spaces (two-way).
    HP_PROPERTY(QString, extra_args)
    HP_PROPERTY(bool, start_with_system, false)
    /// False in a side-by-side profile, which writes no autostart entry: the autostart row shows
    /// unchecked and cannot be changed, and the setting is handed back to the save as it was.
    HP_PROPERTY(bool, desktop_integration, true)
    HP_PROPERTY(bool, auto_update, true)
    /// Why the last folder change or save was refused, told in the window the user acted in, above its
    /// footer; an empty message shows nothing. Cleared at each opening and when the next action starts.
    HP_PROPERTY(QString, refusal_title)
    HP_PROPERTY(QString, refusal_message)
    /// One row per library folder; replaced whole on every refill.
    HP_MODEL(library::LibraryFolderItem, library_folders)

    HP_CALLBACK(add_folder)
    HP_CALLBACK(browse_install_dir)
    HP_CALLBACK(close_settings)
    HP_CALLBACK(minimize_settings)
    HP_CALLBACK_1(open_folder, QString, path)
    HP_CALLBACK_1(remove_folder, QString, path)
    HP_CALLBACK(launch_setup_wizard)
    HP_CALLBACK_1(make_default_folder, QString, path)

public:
    // "Salvar Configurações": the five fields' values at the moment of the click.
    Q_INVOKABLE void save_settings(QString server_url, QString install_dir, QString extra_args, bool start_with_system,
                                   bool auto_update) {
        m_save_settings.raise(server_url, install_dir, extra_args, start_with_system, auto_update);
    }
    HP_CALLBACK_SLOT(save_settings, void(QString, QString, QString, bool, bool))

public:
    explicit SettingsWindowState(QObject* parent = nullptr) : QObject(parent) {}
    // The attached window goes with its state; its bindings read the state until it is gone.
    ~SettingsWindowState() override { delete m_window.data(); }
    SettingsWindowState(const SettingsWindowState&) = delete;
    SettingsWindowState& operator=(const SettingsWindowState&) = delete;

    QQuickWindow* window() const { return m_window; }
    // Takes ownership of `window`.
    void attach_window(QQuickWindow* window) { m_window = window; }

private:
    QPointer<QQuickWindow> m_window;
};

}  // namespace halvenport::system
