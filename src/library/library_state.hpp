#pragma once

#include "library/interface/library_folder_item.hpp"
#include "library/library_rows.hpp"
#include "ui/image_ref.hpp"
#include "ui/qml_macros.hpp"

#include <QtQml/qqmlregistration.h>
#include <QObject>
#include <QString>

namespace halvenport::library {

// The library page: the owned games, the selected game's detail view and status card, its
// achievements, and the move-install dialog the page opens.
// The main window state holds one, as `win.library`. UI thread only.
class LibraryState : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("held by MainWindowState")

    /// Title of the library's selected game; also the suffix of the window title.
    HP_PROPERTY(QString, selected_game_title)
    HP_MODEL(library::LibraryGameItem, library_games)
    HP_PROPERTY(bool, library_has_games, false)
    HP_PROPERTY(int, library_count, 0)
    HP_PROPERTY(QString, selected_game_id)
    HP_PROPERTY(QString, selected_game_description)
    HP_PROPERTY(QString, selected_game_version)
    HP_PROPERTY(QString, selected_game_last_played, QStringLiteral("Nunca jogado"))
    HP_PROPERTY(QString, library_folder_label)
    /// Key of the detail view's main button: play, download, cancel, primary or secondary.
    HP_PROPERTY(QString, selected_game_action, QStringLiteral("play"))
    HP_PROPERTY(QString, selected_game_action_label, QStringLiteral("JOGAR"))
    HP_PROPERTY(bool, selected_game_action_enabled, true)
    HP_PROPERTY(bool, selected_game_version_available, true)
    HP_PROPERTY(bool, selected_game_supports_linux, false)
    HP_PROPERTY(bool, selected_game_supports_macos, false)
    HP_PROPERTY(bool, selected_game_supports_windows, true)
    HP_PROPERTY(bool, selected_game_installed, false)
    /// The selected game is installed but a check found files of it damaged: it needs a repair to play.
    HP_PROPERTY(bool, selected_game_needs_repair, false)
    /// The selected game is being launched or runs: its files can be neither uninstalled nor moved.
    HP_PROPERTY(bool, selected_game_running, false)
    /// The selected game has a download of its own, running, paused or queued: its card offers to cancel it.
    HP_PROPERTY(bool, selected_game_has_download, false)
    // True while a game of this launcher hosts a world for friends.
    HP_PROPERTY(bool, hosting_game, false)
    HP_PROPERTY(QString, status_text, QStringLiteral("Pronto para jogar"))
    HP_PROPERTY(QString, status_detail_text)
    HP_PROPERTY(halvenport::ui::ImageRef, selected_game_hero)
    HP_PROPERTY(halvenport::ui::ImageRef, selected_game_logo)
    HP_PROPERTY(halvenport::ui::ImageRef, selected_game_cover)
    HP_PROPERTY(QString, selected_game_developer)
    HP_MODEL(library::AchievementItem, achievement_rows)
    HP_PROPERTY(int, achievements_unlocked, 0)
    HP_PROPERTY(int, achievements_total, 0)
    /// The move-install dialog: shown, a move running, its banner text, the game and its current
    /// install directory (display text).
    HP_PROPERTY(bool, move_install_open, false)
    HP_PROPERTY(bool, move_in_progress, false)
    HP_PROPERTY(QString, move_status_text)
    HP_PROPERTY(QString, move_game_id)
    HP_PROPERTY(QString, move_game_name)
    HP_PROPERTY(QString, move_game_folder)
    /// One row per library folder, in configuration order.
    HP_MODEL(library::LibraryFolderItem, library_folder_rows)
    /// The library folder that holds the game in the move dialog (a row's path), which it cannot move to.
    HP_PROPERTY(QString, move_source_folder)
    /// The move dialog's destinations: the library folders but the one that holds the game.
    HP_FILTER_VIEW(library::LibraryFolderItem, move_destination_rows)

    // --- callbacks (the page raises them, handler modules serve them)
    HP_CALLBACK(run_game_action)
    HP_CALLBACK_1(select_game, QString, game_id)
    /// A purchase notice was followed to the library: the library game its text starts with is selected.
    HP_CALLBACK_1(select_bought_game, QString, notice)
    HP_CALLBACK(check_game_files)
    HP_CALLBACK(uninstall_game)
    HP_CALLBACK(open_game_folder)
    HP_CALLBACK_1(open_game_properties, QString, game_id)
    HP_CALLBACK_1(open_move_install, QString, game_id)
    HP_CALLBACK_2(confirm_move_install, QString, game_id, QString, target_folder)
    HP_CALLBACK(close_move_install)

public:
    explicit LibraryState(QObject* parent = nullptr) : QObject(parent) {
        m_move_destination_rows.set_source(&m_library_folder_rows);
        m_move_destination_rows.set_predicate(
            [this](const library::LibraryFolderItem& row) { return row.path != m_move_source_folder; });
        connect(this, &LibraryState::move_source_folder_changed, this, [this] { m_move_destination_rows.refilter(); });
    }

    // Public functions for the handlers.
    void invoke_select_game(const QString& game_id) { select_game(game_id); }
    void invoke_select_bought_game(const QString& notice) { select_bought_game(notice); }
    void invoke_open_move_install(const QString& game_id) { open_move_install(game_id); }
};

}  // namespace halvenport::library
