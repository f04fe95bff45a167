#include "app/game_session.hpp"

#include "api/api_client.hpp"
#include "api/cloud_requests.hpp"
#include "api/requests.hpp"
#include "app/cloud_toasts.hpp"
#include "app/session_posts.hpp"
#include "base/format.hpp"
#include "base/module_logger.hpp"
#include "base/runtime.hpp"
#include "base/ui_post.hpp"
#include "base/unique_fd.hpp"
#include "core/content/cloud_sync.hpp"
#include "core/content/launch_options.hpp"
#include "core/content/library.hpp"
#include "core/content/manifest.hpp"
#include "core/content/runner.hpp"
#include "core/content/safe_paths.hpp"
#include "core/content/sha256.hpp"
#include "core/desktop/instance.hpp"
#include "core/state/account_settings.hpp"

#include <fmt/ranges.h>

#include <boost/asio/redirect_error.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/this_coro.hpp>
#include <boost/asio/use_awaitable.hpp>

#include <poll.h>
#include <sys/random.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>

namespace halvenport::app::game_session {

namespace asio = boost::asio;
namespace cloud = core::content::cloud_sync;
namespace running = core::content::running;
using namespace std::chrono_literals;

namespace {

// The log target keeps the name earlier versions wrote, which log filters and reports name.
constexpr auto game_session_log = base::module_logger<"halvenport::game_session">;

// The card follows the session only while its game is the selected one; another selected game keeps
// its own card.
void post_launch_status(const GameSessionLinks& links, const GameSessionPeerLinks& services, std::string game_id,
                        LaunchStatus status) {
    base::post_to_ui([view = services.view, games = links.game_activity, game_id = std::move(game_id),
                      status = std::move(status)] { view->show_launch_status(game_id, status, *games); });
}

// The saves are the account's that played: its toast shows only while that account is still signed in.
void post_cloud_toast(const GameSessionPeerLinks& services, const std::shared_ptr<const Session>& account,
                      ui::Toast toast) {
    post_while_current(no_owner, account,
                       [toasts = services.toasts, toast = std::move(toast)] { toasts->show(toast); });
}

const LaunchStatus::Action kPlay{"JOGAR", true};
constexpr const char* kWaitingForUpload = "Aguardando o envio dos saves da sessão anterior.";

// What the session task reads once, under the lock, at its start.
struct LaunchInputs {
    std::string api_url;
    std::shared_ptr<const Session> session;
    std::optional<api::AuthUserInfo> user;
    bool offline = false;
    std::vector<std::string> extra_args;
    core::state::config::GameLaunchSettings settings;

    // The session the game's cloud saves and play time go to: none offline or signed out.
    std::shared_ptr<const Session> account() const {
        if (!user || offline) return nullptr;
        return session;
    }
};

LaunchInputs read_launch_inputs(const GameSessionLinks& links, const GameSessionRequest& request) {
    const std::string& game_id = request.game_id;
    auto session = request.session ? request.session : links.sessions->current();
    return links.config->read([&](const core::state::config::LauncherConfig& config) {
        LaunchInputs inputs{.api_url = config.api_url,
                            .session = std::move(session),
                            .user = config.auth_user,
                            .offline = core::state::config::signed_in_settings(config).offline_mode,
                            .extra_args = config.extra_args};
        if (auto found = config.game_settings.find(game_id); found != config.game_settings.end())
            inputs.settings = found->second;
        return inputs;
    });
}

std::string join(const std::vector<std::string>& words) {
    return fmt::format("{}", fmt::join(words, " "));
}

enum class LastUpload { ended, not_waited_for };

// The card while the launch waits for the last session's upload: how far it is, and JOGAR to start now.
std::string waiting_detail(const std::optional<cloud::UploadProgress>& progress) {
    if (!progress || progress->total == 0) return kWaitingForUpload;
    const double done = static_cast<double>(progress->sent) / static_cast<double>(progress->total);
    return fmt::format(
        "Enviando os saves da sessão anterior: {} de {} ({}). JOGAR abre o jogo com os saves "
        "deste computador.",
        base::format_bytes(progress->sent), base::format_bytes(progress->total), base::format_percent(done));
}

// Waits for the claim's turn, showing the upload's progress, until the upload ends or the user presses
// JOGAR again (or the launcher quits).
asio::awaitable<LastUpload> wait_for_last_upload(const GameSessionLinks& links, const GameSessionPeerLinks& services,
                                                 const std::string& game_id, const std::string& user_id,
                                                 const cloud::CloudSyncClaim& claim) {
    constexpr auto kLook = std::chrono::milliseconds(250);
    asio::steady_timer timer(co_await asio::this_coro::executor);
    std::string shown = kWaitingForUpload;
    post_launch_status(links, services, game_id,
                       {"Sincronizando saves na nuvem...", shown, LaunchStatus::Action{"JOGAR", true}});
    while (!claim.has_turn() && !links.runtime->quit_token().stop_requested()) {
        if (links.game_activity->start_now_asked()) co_return LastUpload::not_waited_for;
        std::string detail = waiting_detail(cloud::upload_progress(user_id, game_id));
        if (detail != shown) {
            shown = std::move(detail);
            post_launch_status(links, services, game_id, {"Sincronizando saves na nuvem...", shown, std::nullopt});
        }
        timer.expires_after(kLook);
        boost::system::error_code ignored;
        co_await timer.async_wait(asio::redirect_error(asio::use_awaitable, ignored));
    }
    post_launch_status(links, services, game_id,
                       {"Sincronizando saves na nuvem...", "", LaunchStatus::Action{"INICIANDO...", false}});
    co_return LastUpload::ended;
}

asio::awaitable<void> download_saves_before(GameSessionLinks links, GameSessionPeerLinks services,
                                            GameSessionRequest request, std::shared_ptr<const Session> account) {
    // The upload after the game's last session may still be running, and the download waits for it: the
    // card says so rather than wait in silence.
    cloud::CloudSyncClaim claim = cloud::claim_cloud_sync(account->user_id(), request.game_id);
    const bool after_upload = !claim.has_turn();
    post_launch_status(links, services, request.game_id,
                       {"Sincronizando saves na nuvem...", after_upload ? kWaitingForUpload : "", std::nullopt});
    if (after_upload) {
        // The upload sends this computer's copies: JOGAR starts the game with them without waiting.
        if (co_await wait_for_last_upload(links, services, request.game_id, account->user_id(), claim) ==
            LastUpload::not_waited_for) {
            game_session_log().info({{"game_id", request.game_id}},
                                    "Cloud save download skipped: the game was started while the last session's "
                                    "upload ran; it opens with the saves of this computer");
            co_return;
        }
        post_launch_status(links, services, request.game_id, {"Sincronizando saves na nuvem...", "", std::nullopt});
    }
    // A quit cuts the transfers off at its request, not once the event loop has stopped; the account's
    // leaving does too (the session's clients end there): the launch is dropped then, and no later step
    // goes out with its token.
    auto result = co_await cloud::download_cloud_saves(
        *links.runtime, account->client(links.clients.cloud.ending_at(links.runtime->quit_token())),
        cloud::cloud_sync_target(account->user_id(), request.game_id, request.install_dir), std::move(claim));
    if (!result && links.runtime->quit_token().stop_requested()) {
        game_session_log().info({{"game_id", request.game_id}},
                                "Cloud save download cut off by the quit; it runs again at the next launch: {}",
                                result.error().message());
        co_return;
    }
    if (!result && !account->scope().live()) {
        game_session_log().info({{"game_id", request.game_id}},
                                "Cloud save download cut off: its session ended; it runs again at the next launch: {}",
                                result.error().message());
        co_return;
    }
    if (!result) {
        game_session_log().warn({{"game_id", request.game_id}}, "Cloud save download failed: {}",
                                result.error().message());
        post_cloud_toast(services, account, cloud_toasts::saves_not_downloaded_toast());
        co_return;
    }
    if (!*result) co_return;  // the game keeps no cloud saves
    const cloud::CloudDownloadOutcome& outcome = **result;
    game_session_log().info({{"game_id", request.game_id},
                             {"downloaded", std::to_string(outcome.downloaded)},
                             {"deleted", std::to_string(outcome.deleted)},
                             {"conflicts", std::to_string(outcome.conflicts)}},
                            "Cloud saves synced (down)");
    if (!outcome.not_downloaded.empty())
        post_cloud_toast(services, account, cloud_toasts::not_downloaded_toast(outcome.not_downloaded));
    if (!outcome.backups.empty())
        post_cloud_toast(services, account, cloud_toasts::conflict_toast(outcome.backups, outcome.local_backups));
}

asio::awaitable<void> upload_saves_after(GameSessionLinks links, GameSessionPeerLinks services, std::string game_id,
                                         std::string install_dir, std::shared_ptr<const Session> account,
                                         cloud::CloudSyncClaim claim) {
    // The saves of the account that played go up even when it has left since: they are its own.
    cloud::CloudSyncTarget target = cloud::cloud_sync_target(account->user_id(), game_id, install_dir);
    // The game may be started again while its last saves go up (JOGAR does not wait): no save is written then.
    target.saves_in_use = [games = links.game_activity, game_id] { return games->launched_or_running(game_id); };
    auto result = co_await cloud::upload_cloud_saves(
        *links.runtime, account->client_after_end(links.clients.cloud.ending_at(links.runtime->quit_token())),
        std::move(target), std::move(claim));
    // Nothing was committed: the next session's upload sends what this one did not.
    if (!result && links.runtime->quit_token().stop_requested()) {
        game_session_log().info({{"game_id", game_id}},
                                "Cloud save upload cut off by the quit; it goes at the next session: {}",
                                result.error().message());
        co_return;
    }
    if (!result) {
        game_session_log().warn({{"game_id", game_id}}, "Cloud save upload failed: {}", result.error().message());
        post_cloud_toast(
            services, account,
            cloud_toasts::cloud_toast("Não foi possível enviar seus saves para a nuvem.",
                                      "Eles continuam neste computador e serão enviados na próxima sessão."));
    } else if (*result) {
        const cloud::CloudUploadOutcome& outcome = **result;
        game_session_log().info({{"game_id", game_id},
                                 {"uploaded", std::to_string(outcome.uploaded)},
                                 {"deleted", std::to_string(outcome.deleted)},
                                 {"refused", std::to_string(outcome.refused.size())}},
                                "Cloud saves synced (up)");
        // Each waits for the one before it on the window: all are seen.
        for (ui::Toast& toast : cloud_toasts::upload_toasts(outcome))
            post_cloud_toast(services, account, std::move(toast));
    }
}

std::uint64_t whole_seconds(std::chrono::steady_clock::duration span) {
    return static_cast<std::uint64_t>(
        std::max<std::int64_t>(0, std::chrono::duration_cast<std::chrono::seconds>(span).count()));
}

// The game a watch follows: a child of this launcher, or a game an earlier launcher left running.
struct WatchedGame {
    std::string game_id;
    std::string install_dir;
    // The session a launched game's cloud saves and play time go to.
    std::shared_ptr<const Session> account;
    // An adopted game's: the account it was launched for ("" for none), looked at when it ends.
    std::optional<std::string> adopted_user;
    // The user id whose play time the game's sessions count ("" for nobody's).
    std::string play_time_user;
    std::optional<running::ProcessIdentity> identity;
    pid_t child = -1;                         // reaped here
    base::UniqueFd pidfd = base::UniqueFd();  // an adopted game's, readable once it has ended
    // What the record says of the session, so the launcher after this one shows it the same way.
    running::RunningGameRecord record;

    bool exited() {
        if (child > 0) {
            int status = 0;
            const pid_t polled = ::waitpid(child, &status, WNOHANG);
            return polled == child || (polled < 0 && errno != EINTR);
        }
        if (pidfd) {
            pollfd ready{.fd = pidfd.get(), .events = POLLIN, .revents = 0};
            const int rc = ::poll(&ready, 1, 0);
            return rc > 0 || (rc < 0 && errno != EINTR);
        }
        return !identity || !running::still_runs(*identity);
    }
};

// The session an adopted game's cloud saves and play-time report go to at its end: the one signed in
// now, online, and only when it is the account the game was launched for.
std::shared_ptr<const Session> adopted_account(const GameSessionLinks& links, const WatchedGame& game) {
    const LaunchInputs inputs = read_launch_inputs(links, GameSessionRequest{.game_id = game.game_id});
    auto account = inputs.account();
    if (!account) {
        if (inputs.user && inputs.offline)
            game_session_log().info(
                {{"game_id", game.game_id}},
                "Cloud save upload skipped: the launcher is offline; the saves stay on this computer");
        else
            game_session_log().info(
                {{"game_id", game.game_id}},
                "Cloud save upload skipped: no account is signed in; the saves stay on this computer");
        return nullptr;
    }
    if (!game.adopted_user || account->user_id() != *game.adopted_user) {
        game_session_log().info({{"game_id", game.game_id}},
                                "The game was launched for another account; its saves stay on this computer");
        return nullptr;
    }
    return account;
}

// After the game has exited, still on the watch thread.
void on_game_process_exited(const GameSessionLinks& links, const GameSessionPeerLinks& services,
                            const WatchedGame& game, const SessionClock& clock,
                            std::chrono::steady_clock::time_point started,
                            std::chrono::steady_clock::time_point flushed) {
    const std::string& game_id = game.game_id;
    const std::string& install_dir = game.install_dir;
    const std::shared_ptr<const Session> account = game.adopted_user ? adopted_account(links, game) : game.account;
    if (links.running_records && game.identity) links.running_records->remove(game_id, *game.identity);
    const auto now = clock.now();
    const std::string playtime = add_session_playtime(services.play_time, game.play_time_user, game_id,
                                                      std::max<std::uint64_t>(1, whole_seconds(now - flushed)));
    report_session_playtime(links, account, game_id, whole_seconds(now - started));
    game_session_log().info({{"game_id", game_id}}, "Game process exited");

    // The upload's place is taken before the session is marked over, so the next launch's download
    // waits for it.
    cloud::CloudSyncClaim claim;
    if (account) claim = cloud::claim_cloud_sync(account->user_id(), game_id);
    links.game_activity->end();
    services.bridge->end_game_networking();
    if (account)
        links.runtime->spawn(upload_saves_after(links, services, game_id, install_dir, account, std::move(claim)));
    services.game_exited();

    // Shown only while the account that played is the one signed in: the card is another's otherwise.
    base::post_to_ui([view = services.view, config = links.config, user_id = game.play_time_user, game_id, playtime] {
        const std::string signed_in = config->read(
            [](const core::state::config::LauncherConfig& c) { return core::state::config::signed_in_user_id(c); });
        if (!user_id.empty() && signed_in == user_id) view->show_last_played(game_id, playtime);
    });
    post_launch_status(links, services, game_id, {.title = "Pronto para jogar", .action = kPlay, .session_over = true});
}

// Follows the game until it exits, flushing its play time every minute; runs on a blocking thread. A quit
// leaves the game running (it is the user's) and records nothing more of its session.
void wait_game_process(const GameSessionLinks& links, const GameSessionPeerLinks& services, WatchedGame& game,
                       const SessionClock& clock) {
    const std::string& game_id = game.game_id;
    // A launched game is on record while it runs, for the launcher after this one.
    if (links.running_records && game.identity && !game.adopted_user) {
        game.record.process = *game.identity;
        if (auto written = links.running_records->write(game.record); !written) {
            game_session_log().warn({{"game_id", game_id}},
                                    "The running game is not on record; a launcher started after a quit will not know "
                                    "it: {}",
                                    written.error().message());
            // A quit now would leave the game to a launcher that cannot see it: the user decides knowing it.
            base::post_to_ui([toasts = services.toasts] {
                toasts->show(ui::Toast{.kind = "warning",
                                       .icon = "!",
                                       .title = "Jogo sem registro",
                                       .message = "Se você fechar o Halvenport agora, ele não saberá que o jogo "
                                                  "está aberto ao iniciar de novo."});
            });
        }
    }
    const auto started = clock.now();
    auto flushed = started;
    for (;;) {
        if (game.exited()) break;
        if (links.runtime->stopping()) {
            game_session_log().info({{"game_id", game_id}}, "Launcher quit while the game runs; leaving it running");
            return;
        }
        if (const auto now = clock.now(); now - flushed >= kPlaytimeFlushEvery) {
            (void)add_session_playtime(services.play_time, game.play_time_user, game_id, whole_seconds(now - flushed));
            flushed = now;
        }
        clock.sleep(*links.runtime, 1s);
    }
    on_game_process_exited(links, services, game, clock, started, flushed);
}

void fail_start(const GameSessionLinks& links, const GameSessionPeerLinks& services, const std::string& game_id,
                const std::string& error) {
    game_session_log().error({{"game_id", game_id}}, "Failed to launch game: {}", error);
    links.game_activity->end();
    post_launch_status(links, services, game_id,
                       {.title = "Erro ao abrir jogo", .detail = error, .action = kPlay, .session_over = true});
}

asio::awaitable<void> launch_game_session(GameSessionLinks links, GameSessionPeerLinks services,
                                          GameSessionRequest request, SessionClock clock) {
    const LaunchInputs inputs = read_launch_inputs(links, request);

    auto options = core::content::launch_options::parse_launch_options(inputs.settings.launch_options);
    if (!options) {
        game_session_log().warn({{"game_id", request.game_id}}, "Invalid launch options ignored: {}", options.error());
        options = core::content::launch_options::LaunchOptions{};
    }

    const std::shared_ptr<const Session> account = inputs.account();
    if (account && request.server_out_of_reach) {
        game_session_log().info({{"game_id", request.game_id}},
                                "Cloud saves not brought down: the server is out of reach");
        post_cloud_toast(services, account, cloud_toasts::saves_not_downloaded_toast());
    } else if (account) {
        co_await download_saves_before(links, services, request, account);
        // The quit that cut the down-sync off starts no game with the saves half brought down.
        if (links.runtime->quit_token().stop_requested()) {
            game_session_log().info({{"game_id", request.game_id}}, "Launch dropped: the launcher is quitting");
            links.game_activity->end();
            co_return;
        }
    }
    // The launch is its session's: signed out or switched meanwhile, the game is nobody's to start, and never
    // with the last account's name, saves and environment for the next one.
    if (inputs.session && !inputs.session->scope().live()) {
        game_session_log().info({{"game_id", request.game_id}}, "Launch dropped: its session ended");
        links.game_activity->end();
        post_launch_status(links, services, request.game_id,
                           {.title = "Pronto para jogar", .detail = "", .action = kPlay, .session_over = true});
        co_return;
    }

    auto token = generate_ipc_token();
    if (!token) {
        fail_start(links, services, request.game_id,
                   "Não foi possível gerar o token da sessão: " + token.error().message());
        co_return;
    }
    core::content::runner::GameLaunchRequest launch{
        .args = build_game_arguments(inputs.extra_args, inputs.user, request.session_args),
        .env = build_game_environment(request.game_id, inputs.api_url, *token,
                                      core::desktop::instance::sdk_socket_path(), inputs.user, request.session_env),
        .launch_options = std::move(*options),
        .game_id = request.game_id,
        .install_dir = request.install_dir,
        .exec = request.exec,
        .show_console = inputs.settings.show_console};

    std::vector<std::string> env_names;
    for (const auto& [name, value] : launch.launch_options.env) env_names.push_back(name);
    game_session_log().info({{"game_id", request.game_id},
                             {"app_id", request.app_id ? std::to_string(*request.app_id) : std::string("none")},
                             {"exec", request.exec},
                             {"install_dir", request.install_dir},
                             {"wrapper", join(launch.launch_options.wrapper)},
                             {"launch_args", join(launch.launch_options.args)},
                             {"launch_envs", join(env_names)},
                             {"show_console", launch.show_console ? "true" : "false"}},
                            "Launching game process");

    // The session is on record before the game starts, so a game that connects at once is known.
    links.game_activity->set_running(RunningGame{.game_id = request.game_id,
                                                 .ipc_token = *token,
                                                 .started_at = std::chrono::steady_clock::now(),
                                                 .game_name = request.game_name,
                                                 .rich_presence = request.rich_presence,
                                                 .app_id = request.app_id,
                                                 .user_id = inputs.user ? inputs.user->id : std::string()});
    auto process = core::content::runner::spawn_game_process(launch);
    if (!process) {
        fail_start(links, services, request.game_id, process.error().text);
        co_return;
    }
    game_session_log().info({{"game_id", request.game_id}, {"log", process->log_path.string()}},
                            "Game console output is written to the game log");
    services.game_started();
    post_launch_status(links, services, request.game_id,
                       {request.status_title, request.status_detail, LaunchStatus::Action{"JOGANDO...", false}});

    WatchedGame watched{.game_id = request.game_id,
                        .install_dir = request.install_dir,
                        .account = account,
                        .play_time_user = inputs.user ? inputs.user->id : std::string(),
                        .identity = running::identify_process(process->pid),
                        .child = process->pid,
                        .record = {.game_id = request.game_id,
                                   .game_name = request.game_name,
                                   .app_id = request.app_id,
                                   .install_dir = request.install_dir,
                                   .user_id = account ? account->user_id() : std::string(),
                                   .ipc_token = *token,
                                   .rich_presence = request.rich_presence,
                                   .status_title = request.status_title,
                                   .status_detail = request.status_detail}};
    links.runtime->spawn_blocking(
        [links, services, watched = std::move(watched), clock = std::move(clock)]() mutable {
            wait_game_process(links, services, watched, clock);
        },
        "a game's watch");
}

// A pidfd names the process itself, so a reused id cannot stand in for it; it is taken before the
// record's identity is looked at again, so both name one process.
base::UniqueFd open_pidfd(const running::ProcessIdentity& identity) {
    base::UniqueFd fd(static_cast<int>(::syscall(SYS_pidfd_open, static_cast<pid_t>(identity.pid), 0u)));
    if (!fd || !running::still_runs(identity)) return base::UniqueFd();
    return fd;
}

}  // namespace

std::expected<std::string, std::error_code> generate_ipc_token() {
    core::content::Sha256Digest bytes{};
    std::size_t filled = 0;
    while (filled < bytes.size()) {
        const ssize_t got = ::getrandom(bytes.data() + filled, bytes.size() - filled, 0);
        if (got < 0) {
            if (errno == EINTR) continue;
            return std::unexpected(std::error_code(errno, std::generic_category()));
        }
        filled += static_cast<std::size_t>(got);
    }
    return core::content::to_hex(bytes);  // lowercase, high nibble first
}

Variables build_game_environment(const std::string& game_id, const std::string& api_url, const std::string& ipc_token,
                                 const std::string& sdk_endpoint, const std::optional<api::AuthUserInfo>& user,
                                 const Variables& session_env) {
    Variables env{{"ORVEK_GAME_ID", game_id},
                  {"ORVEK_API_URL", api_url},
                  {"ORVEK_LAUNCHER_IPC_TOKEN", ipc_token},
                  {"ORVEK_SDK_ENDPOINT", sdk_endpoint}};
    if (user) {
        env.emplace_back("ORVEK_USERNAME", user->username);
        env.emplace_back("ORVEK_USER_ID", user->id);
    }
    env.insert(env.end(), session_env.begin(), session_env.end());
    return env;
}

std::vector<std::string> build_game_arguments(const std::vector<std::string>& extra_args,
                                              const std::optional<api::AuthUserInfo>& user,
                                              const std::vector<std::string>& session_args) {
    std::vector<std::string> args = extra_args;
    const bool named = std::ranges::any_of(args, [](const std::string& arg) { return arg.starts_with("--username"); });
    if (user && !named) {
        args.emplace_back("--username");
        args.push_back(user->username);
    }
    args.insert(args.end(), session_args.begin(), session_args.end());
    return args;
}

std::string add_session_playtime(const core::state::PlayTimeWriter& play_time, const std::string& user_id,
                                 const std::string& game_id, std::uint64_t seconds) {
    std::string text;
    play_time.change([&](core::state::config::LauncherConfig& config) {
        core::state::config::AccountSettings* own = core::state::config::account_settings_for(config, user_id);
        // Played with nobody signed in: it is nobody's to count.
        if (own == nullptr) return false;
        own->playtime_seconds[game_id] += seconds;
        text = base::format_playtime(own->playtime_seconds, game_id);
        return true;
    });
    return text;
}

void report_session_playtime(const GameSessionLinks& links, const std::shared_ptr<const Session>& account,
                             const std::string& game_id, std::uint64_t seconds) {
    if (!account || seconds < kShortestReportedSession) return;
    // Reported for the account that played, signed in or not by the game's end.
    links.runtime->spawn(
        game_session::report_playtime(account->client_after_end(links.clients.main), game_id, seconds));
}

asio::awaitable<void> report_playtime(api::SessionApiClient session, std::string game_id, std::uint64_t seconds) {
    auto sent = co_await api::report_playtime(std::move(session), game_id, seconds);
    if (!sent) game_session_log().warn({{"game_id", game_id}}, "Playtime not reported: {}", sent.error().message());
}

void request_game_launch(const GameSessionLinks& links, const GameSessionPeerLinks& services,
                         const GameSessionRequest& request, SessionClock clock) {
    if (links.content_activity && links.content_activity->moving_game() == request.game_id) {
        game_session_log().warn({{"game_id", request.game_id}}, "Launch ignored: the game is being moved");
        return;
    }
    if (request.session && !request.session->scope().live()) {
        game_session_log().info({{"game_id", request.game_id}}, "Launch dropped: its session ended");
        return;
    }
    if (!links.game_activity->begin_launch(request.game_id)) {
        // JOGAR pressed again while the launch waits for the last session's upload: it starts now.
        if (links.game_activity->ask_start_now(request.game_id)) {
            game_session_log().info({{"game_id", request.game_id}}, "Launch asked to start without waiting");
            return;
        }
        game_session_log().warn({{"game_id", request.game_id}}, "Launch ignored: a game is already running");
        // One game at a time: the press that asked for another is answered where it was made. The game
        // itself asked again (a menu entry) is already on its card.
        if (services.toasts && !links.game_activity->launched_or_running(request.game_id))
            services.toasts->show(ui::Toast{"warning",
                                            "!",
                                            std::string(core::content::kGameRunningTitle),
                                            "Feche o jogo em execução para iniciar outro.",
                                            "",
                                            {},
                                            {}});
        return;
    }
    post_launch_status(
        links, services, request.game_id,
        {"Iniciando jogo...", "Preparando o jogo, só um instante.", LaunchStatus::Action{"INICIANDO...", false}});
    links.runtime->spawn(launch_game_session(links, services, request, std::move(clock)));
}

void join_friend_game(const GameSessionLinks& links, std::shared_ptr<const GameServices> games,
                      std::function<void(const std::string& game_id)> select_game, const std::string& game_id,
                      const std::string& address, const std::string& host_username,
                      std::shared_ptr<const Session> session) {
    // The join is the accepting session's: after a sign-out or a switch it launches for nobody.
    if (!session || !session->scope().live()) {
        game_session_log().info({{"game_id", game_id}}, "Join dropped: the session that accepted it ended");
        return;
    }
    const std::optional<api::GameEntry> game = links.catalogue->find(game_id);
    std::optional<GameSessionRequest> request =
        links.config->read([&](const core::state::config::LauncherConfig& config) {
            const std::filesystem::path dir = core::content::game_install_dir(config, game_id);
            const auto marker = core::content::read_installed_marker(dir);
            if (!marker) return std::optional<GameSessionRequest>{};
            GameSessionRequest made{.game_id = game_id,
                                    .game_name = game ? game->name : game_id,
                                    .install_dir = dir.string(),
                                    .exec = marker->exec_linux.value_or(""),
                                    .session_args = {"+connect", address},
                                    .session_env = {{"ORVEK_SERVER", address}, {"ORVEK_JOIN_HOST", host_username}},
                                    .status_title = "Jogo em execução",
                                    .status_detail = "Conectado a " + host_username,
                                    .app_id = game ? game->app_id : std::nullopt};
            made.rich_presence = made.game_name + " (Conectado a " + host_username + ")";
            made.session = session;
            return std::optional(std::move(made));
        });
    if (!request) {
        game_session_log().warn({{"game_id", game_id}}, "Cannot join game: game not installed");
        return;
    }
    if (!core::content::is_safe_relative_path(request->exec)) {
        game_session_log().warn({{"game_id", game_id}}, "Cannot join game: no valid executable is known");
        return;
    }
    game_session_log().info({{"game_id", game_id}, {"server", address}}, "Launching game connecting to friend server");
    base::post_to_ui([links, games = std::move(games), select_game = std::move(select_game),
                      request = std::move(*request)] {
        if (!request.session->scope().live()) {
            game_session_log().info({{"game_id", request.game_id}}, "Join dropped: the session that accepted it ended");
            return;
        }
        // The card that follows the session is the joined game's.
        select_game(request.game_id);
        games->request_game_launch(links, request);
    });
}

void adopt_running_games(const GameSessionLinks& links, const GameSessionPeerLinks& services, SessionClock clock) {
    if (!links.running_records) return;
    auto found = links.running_records->read();
    if (!found.stale.empty()) {
        links.runtime->spawn_blocking(
            [stale = std::move(found.stale)] {
                for (const auto& path : stale) {
                    std::error_code ignored;
                    std::filesystem::remove(path, ignored);
                }
            },
            "removing records of games that ended");
    }
    for (auto& record : found.running) {
        base::UniqueFd pidfd = open_pidfd(record.process);
        if (!pidfd && !running::still_runs(record.process)) continue;  // it ended just now
        const RunningGame game{.game_id = record.game_id,
                               .ipc_token = record.ipc_token,
                               .started_at = std::chrono::steady_clock::now(),
                               .game_name = record.game_name,
                               .rich_presence = record.rich_presence,
                               .app_id = record.app_id,
                               .adopted_pid = record.process.pid,
                               .user_id = record.user_id};
        if (!links.game_activity->adopt(game)) {
            game_session_log().warn({{"game_id", record.game_id}},
                                    "A game left running is not followed: another game is this launcher's");
            continue;
        }
        game_session_log().info({{"game_id", record.game_id}, {"pid", std::to_string(record.process.pid)}},
                                "Game left running by an earlier launcher is still running");
        services.game_started();
        post_launch_status(links, services, record.game_id,
                           {record.status_title.empty() ? "Jogo em execução" : record.status_title,
                            record.status_detail, LaunchStatus::Action{"JOGANDO...", false}});
        WatchedGame watched{.game_id = record.game_id,
                            .install_dir = record.install_dir,
                            .adopted_user = record.user_id,
                            .play_time_user = record.user_id,
                            .identity = record.process,
                            .pidfd = std::move(pidfd),
                            .record = std::move(record)};
        links.runtime->spawn_blocking([links, services, watched = std::move(watched),
                                       clock]() mutable { wait_game_process(links, services, watched, clock); },
                                      "a game's watch");
    }
}

void install_game_session_services(GameServices& game, GameSessionPeerLinks services) {
    game.request_game_launch = [services](const GameSessionLinks& links, const GameSessionRequest& request) {
        request_game_launch(links, services, request);
    };
    game.adopt_running_games = [services = std::move(services)](const GameSessionLinks& links) {
        adopt_running_games(links, services);
    };
}

}  // namespace halvenport::app::game_session
