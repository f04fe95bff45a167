#pragma once

// One game at a time: the launch guard, the session task that prepares and starts the process, the
// watch that follows it with the play-time bookkeeping, and the steps after it exits.

#include "api/api_client.hpp"
#include "api/records/account.hpp"
#include "api/session_api_client.hpp"
#include "app/game_activity.hpp"
#include "app/services.hpp"
#include "app/session.hpp"
#include "base/runtime.hpp"
#include "core/content/activity.hpp"
#include "core/content/running_record.hpp"
#include "core/state/catalogue.hpp"
#include "core/state/config_file.hpp"
#include "ui/toasts.hpp"

#include <boost/asio/awaitable.hpp>

#include <chrono>
#include <cstdint>
#include <expected>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

namespace halvenport::app::game_session {

using Variables = std::vector<std::pair<std::string, std::string>>;

// What the selected game's card shows during a launch.
struct LaunchStatus {
    std::string title;
    std::string detail;
    struct Action {
        std::string label;
        bool enabled = false;
    };
    std::optional<Action> action;  // none keeps the button as it is
    // The session is over (the game exited or did not start): the card is the library's again.
    bool session_over = false;
};

// The library page as a game session tells it what happens, on the UI thread; the library area
// implements it over its page, which may be gone by then.
class SessionCardServices {
public:
    virtual ~SessionCardServices() = default;

    virtual void select_game(const std::string& game_id) = 0;
    // The card follows the session only while `game_id` is the selected game; `games` says whether
    // the selected game is launched or running.
    virtual void show_launch_status(const std::string& game_id, const LaunchStatus& status,
                                    const GameActivity& games) = 0;
    virtual void show_last_played(const std::string& game_id, const std::string& playtime) = 0;
};

// Time for the watch; tests replace both to run an hour-long session at once. `sleep` returns early once
// the runtime stops: the quit does not wait for the game.
struct SessionClock {
    std::function<std::chrono::steady_clock::time_point()> now = [] { return std::chrono::steady_clock::now(); };
    std::function<void(const base::Runtime&, std::chrono::seconds)> sleep =
        [](const base::Runtime& runtime, std::chrono::seconds span) { (void)runtime.wait_for_stop(span); };
};

// What a game session runs with.
struct GameSessionLinks {
    base::Runtime* runtime = nullptr;
    // The launch settings, and the install of a game a friend's world is joined with.
    std::shared_ptr<const core::state::ConfigFile> config;
    // The signed-in session the game's cloud saves and play time go to.
    std::shared_ptr<const SessionSource> sessions;
    // Cloud saves go through the cloud client, the play time report through the main one.
    api::Clients clients;
    // The games the launcher knows; a launch takes the game's entry from here (the library, handed the
    // same links at start-up, is the one that replaces them).
    std::shared_ptr<core::state::Catalogue> catalogue;
    // What the content engine is doing: a game being moved is not launched.
    std::shared_ptr<core::content::ContentActivity> content_activity;
    std::shared_ptr<GameActivity> game_activity;
    // The profile's records of the games it runs, so the next launcher knows a game left running; none
    // keeps no record.
    std::shared_ptr<const core::content::running::RunningGameRecords> running_records;
};

// What a game session reaches: toasts and the network bridge that ends with the game, and whom it
// tells that the game's process started or exited (the presence, the game's achievements).
struct GameSessionPeerLinks {
    // The main window's toast.
    std::shared_ptr<ui::Toasts> toasts;
    // The game's process runs (on the session's task) or has exited and its session is over (on the
    // watch thread).
    std::function<void()> game_started;
    std::function<void()> game_exited;
    std::shared_ptr<const BridgeServices> bridge;
    // The library page the session's card is on.
    std::shared_ptr<SessionCardServices> view;
    // The play time of each game, which only the game session writes.
    core::state::PlayTimeWriter play_time;
};

inline constexpr std::chrono::seconds kPlaytimeFlushEvery{60};
inline constexpr std::uint64_t kShortestReportedSession = 60;

// 32 bytes of the system's random source as 64 lowercase hexadecimal characters.
std::expected<std::string, std::error_code> generate_ipc_token();

// The launcher's variables for the game, in order: game id, API address, IPC token, SDK socket,
// the user's name and id when someone is signed in, then the request's own.
Variables build_game_environment(const std::string& game_id, const std::string& api_url, const std::string& ipc_token,
                                 const std::string& sdk_endpoint, const std::optional<api::AuthUserInfo>& user,
                                 const Variables& session_env);

// The launcher's arguments: the configured extra ones, "--username <name>" when signed in and no
// argument already starts with "--username", then the request's own.
std::vector<std::string> build_game_arguments(const std::vector<std::string>& extra_args,
                                              const std::optional<api::AuthUserInfo>& user,
                                              const std::vector<std::string>& session_args);

// Adds to the game's local total of the account with `user_id`, saves the configuration (a failure is
// ignored) and returns the new play-time text; nothing for "" (nobody signed in).
std::string add_session_playtime(const core::state::PlayTimeWriter& play_time, const std::string& user_id,
                                 const std::string& game_id, std::uint64_t seconds);

// Reports a game session of a minute or more for `account`, the signed-in session it was launched
// with online; without one it stays local.
void report_session_playtime(const GameSessionLinks& links, const std::shared_ptr<const Session>& account,
                             const std::string& game_id, std::uint64_t seconds);

// POST /api/users/me/playtime; a failure is only logged.
boost::asio::awaitable<void> report_playtime(api::SessionApiClient session, std::string game_id, std::uint64_t seconds);

// The launch guard, on the UI thread: refuses while a game runs or is being launched; otherwise
// marks the launch and starts the session task.
void request_game_launch(const GameSessionLinks& links, const GameSessionPeerLinks& services,
                         const GameSessionRequest& request, SessionClock clock = {});

// Starts the installed game so that it connects to a friend's world at `address`: selects the game
// through `select_game`, then launches it with "+connect" and the address through `games`. Without an
// install it only logs; nothing once `session` (the one that accepted) has ended. Callable from any thread:
// both happen on the UI thread.
void join_friend_game(const GameSessionLinks& links, std::shared_ptr<const GameServices> games,
                      std::function<void(const std::string& game_id)> select_game, const std::string& game_id,
                      const std::string& address, const std::string& host_username,
                      std::shared_ptr<const Session> session);

// At start: a game of the profile left running by a launcher before this one (quit or killed) is this
// launcher's running game until it ends; its end runs the steps of any game's end. Records of games that
// no longer run are removed. On the UI thread; the files are few and small.
void adopt_running_games(const GameSessionLinks& links, const GameSessionPeerLinks& services, SessionClock clock = {});

// Fills the game session's entries of `game`.
void install_game_session_services(GameServices& game, GameSessionPeerLinks services);

}  // namespace halvenport::app::game_session
