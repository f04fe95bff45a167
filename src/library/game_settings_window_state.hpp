#pragma once

#include "library/library_rows.hpp"
#include "ui/qml_macros.hpp"

#include <QtQml/qqmlregistration.h>
#include <QObject>
#include <QPointer>
#include <QQuickWindow>
#include <QString>

namespace halvenport::library {

// A game's properties window: its whole interface. Its controller fills the properties
// each time it opens the window and serves the ten callbacks; the frame and its three tabs only read
// the properties, write the few the user edits, and raise the callbacks. UI thread only.
class GameSettingsWindowState : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("created by the game-settings controller")

    /// The tab shown: 0 "Geral", 1 "Arquivos instalados", 2 "Betas"; any other value shows none.
    HP_PROPERTY(int, selected_tab, 0)
    HP_PROPERTY(QString, game_id)
    /// The catalogue name, else the id; the window title and the title bar's second line.
    HP_PROPERTY(QString, game_name)
    /// The footer's success line of the last save; cleared by the general tab on every user edit.
    HP_PROPERTY(QString, save_status)
    /// The launch options text being edited (two-way with the general tab's field).
    HP_PROPERTY(QString, launch_options)
    HP_PROPERTY(bool, show_console, false)
    /// The general tab's error line of the last save.
    HP_PROPERTY(QString, save_error)
    /// Picks the console-off wording of the console explanation.
    HP_PROPERTY(bool, console_off_hint, false)
    /// The game's log file.
    HP_PROPERTY(QString, log_path)
    /// The game's directory holds a readable install marker.
    HP_PROPERTY(bool, installed, false)
    /// Why verifying, moving and switching branch are refused now; empty when they are allowed.
    HP_PROPERTY(QString, maintenance_notice)
    /// "v" and the installed version, or empty.
    HP_PROPERTY(QString, installed_version)
    HP_PROPERTY(QString, install_location)
    /// "{} livres de {}" for the disk of the install directory, or empty.
    HP_PROPERTY(QString, free_space)
    /// "Calculando..." from each opening until the size walk of that opening reports.
    HP_PROPERTY(QString, size_on_disk)
    /// The access-code field of the betas tab (two-way).
    HP_PROPERTY(QString, beta_code)
    /// The betas tab's message line.
    HP_PROPERTY(QString, beta_status)
    /// The branch the game uses.
    HP_PROPERTY(QString, active_branch, QStringLiteral("default"))
    /// The branch chosen in the betas list.
    HP_PROPERTY(QString, selected_branch, QStringLiteral("default"))
    /// A list request or a code check is running.
    HP_PROPERTY(bool, betas_busy, false)
    HP_MODEL(library::BetaItem, betas)

    HP_CALLBACK(close_window)
    HP_CALLBACK(minimize_window)
    HP_CALLBACK_2(save_game_properties, QString, launch_options, bool, show_console)
    HP_CALLBACK(open_logs_folder)
    HP_CALLBACK(browse_local_files)
    HP_CALLBACK(verify_game_files)
    HP_CALLBACK(move_install_folder)
    HP_CALLBACK(refresh_betas)
    HP_CALLBACK_1(verify_beta_code, QString, code)
    HP_CALLBACK_1(change_beta_branch, QString, branch)

public:
    explicit GameSettingsWindowState(QObject* parent = nullptr) : QObject(parent) {}
    // The attached window goes with its state; its bindings read the state until it is gone.
    ~GameSettingsWindowState() override { delete m_window.data(); }
    GameSettingsWindowState(const GameSettingsWindowState&) = delete;
    GameSettingsWindowState& operator=(const GameSettingsWindowState&) = delete;

    QQuickWindow* window() const { return m_window; }
    // Takes ownership of `window`.
    void attach_window(QQuickWindow* window) { m_window = window; }

private:
    QPointer<QQuickWindow> m_window;
};

}  // namespace halvenport::library
