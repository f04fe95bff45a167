#pragma once

// The one game the launcher runs at a time, and the launch under way before it: written by the game
// session (and the SDK server for the game's own presence text), asked by whoever must wait for the
// game to end (a verification or a move of its files, the self-update) or shows it (presence, the
// library's card, the games' SDK connections). Safe from any thread.

#include <chrono>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

namespace halvenport::app::game_session {

// The game session the launcher started.
struct RunningGame {
    std::string game_id;
    // Handed to the game in its environment; a game's hosting notice must carry it back.
    std::string ipc_token;
    std::chrono::steady_clock::time_point started_at{};
    std::string game_name;
    // Set by the game through the SDK; shown to friends with the presence.
    std::optional<std::string> rich_presence;
    std::optional<std::uint32_t> app_id;
    // Set when a launcher before this one started the game: the game's process, which alone (with its
    // children) may take the session back over the SDK.
    std::optional<std::int64_t> adopted_pid;
    // The account the game was started for ("" for none): its SDK connection is that account's only, and it
    // counts as the signed-in account's game only while that account is signed in.
    std::string user_id;
};

class GameActivity {
public:
    // The running game, copied; none while no game runs (a launch under way included).
    std::optional<RunningGame> running_game() const;
    // The game is being launched (cloud saves, spawn) or runs: its files must stay where they are.
    bool launched_or_running(std::string_view game_id) const;
    // Some game is being launched or runs.
    bool busy() const;

    // Marks the launch of `game_id`; false while a game runs or another launch is under way.
    bool begin_launch(const std::string& game_id);
    // The launched game's session is on record; it stays the launch's until end().
    void set_running(RunningGame game);
    // A game a launcher before this one started, and which still runs, is this launcher's running game
    // until it ends; false while a game runs or a launch is under way.
    bool adopt(RunningGame game);
    // The launch failed or the game exited: no game, no launch.
    void end();
    // The running game's text for friends; nothing while no game runs.
    void set_rich_presence(std::optional<std::string> text);
    // The user asked again to play `game_id` while its launch waits (for the last session's cloud upload):
    // the launch goes on without that wait. False when `game_id` is not the launch under way.
    bool ask_start_now(std::string_view game_id);
    // Whether ask_start_now was called since the launch began.
    bool start_now_asked() const;

private:
    mutable std::mutex m_mutex;
    std::optional<RunningGame> m_running;
    // From the request until the session ends.
    std::optional<std::string> m_launching;
    bool m_start_now = false;
};

}  // namespace halvenport::app::game_session
