#pragma once

// The library page's card as a game session and the network bridge tell it what happens: the card of
// the selected game follows its launch and run, and a hosted world shows on it.

#include "app/game_session.hpp"

#include <QPointer>

#include <string>

namespace halvenport::library {

class LibraryState;

// Over the library page; does nothing once the page is gone. UI thread only.
class SessionCard final : public app::game_session::SessionCardServices {
public:
    explicit SessionCard(LibraryState& library);

    void select_game(const std::string& game_id) override;
    void show_launch_status(const std::string& game_id, const app::game_session::LaunchStatus& status,
                            const app::game_session::GameActivity& games) override;
    void show_last_played(const std::string& game_id, const std::string& playtime) override;
    // A game of this launcher hosts a world; the status line says so only while it is the selected game.
    void show_hosting(const std::string& game_id);

private:
    QPointer<LibraryState> m_library;
};

}  // namespace halvenport::library
