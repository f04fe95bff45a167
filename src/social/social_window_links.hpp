#pragma once

// What the friends controllers ask of the main window's other areas: the account's presence, the
// profile page and the library. The composition root implements it over the main window.

#include <QString>
#include <QWindow>

#include <string>

namespace halvenport::social {

class MainWindowLinks {
public:
    virtual ~MainWindowLinks() = default;

    // The effective and the chosen own presence keys, as the account area shows them.
    virtual QString presence_status() const = 0;
    virtual QString chosen_presence_status() const = 0;
    // Whether the server cannot be reached now, as the main window says it.
    virtual bool server_unreachable() const = 0;
    // Asks for a presence change, as the account menu does.
    virtual void set_presence_status(const QString& key) = 0;
    // The profile page with that user's profile.
    virtual void show_user_profile(const QString& user_id) = 0;
    // The library page, reloaded, with the game selected (joining a friend's world).
    virtual void show_game_in_library(const QString& game_id) = 0;
    // The game selected on the library page, as it stands (a joined world's game, before it starts).
    virtual void select_game_in_library(const std::string& game_id) = 0;
    // The main window, whose friends panel shows a conversation only while it is on screen; null where
    // there is none (the panel alone, then shown while it is open).
    virtual QWindow* window() const { return nullptr; }
};

}  // namespace halvenport::social
