#pragma once

// The library page's card as a game session and the network bridge tell it what happens: the card of
// the selected game follows its launch and run, and a hosted world shows on it. While a session is under
// way its card is kept here, so that a rebuilt library list shows it again.

#include "app/game_session.hpp"

#include <QPointer>

#include <functional>
#include <optional>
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

    // The session of `game_id` is under way: its card is the session's.
    bool in_session(const std::string& game_id) const;
    // Writes the card of `game_id`'s session on the page; false (and nothing written) without one.
    bool show_session(const std::string& game_id);
    // Hears the end of each session with its last status, once that is on the card; a new handler replaces
    // the last.
    using SessionEnded = std::function<void(const std::string& game_id, const app::game_session::LaunchStatus& last)>;
    void on_session_ended(SessionEnded handler);

private:
    struct Session {
        std::string game_id;
        app::game_session::LaunchStatus status;
    };

    void write(const std::string& game_id, const app::game_session::LaunchStatus& status);
    // Each list row says whether its game is being started or runs now.
    void show_running_rows(const app::game_session::GameActivity& games);

    QPointer<LibraryState> m_library;
    // What the session under way last showed, its button included.
    std::optional<Session> m_session;
    SessionEnded m_session_ended;
};

}  // namespace halvenport::library
