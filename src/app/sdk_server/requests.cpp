/*
 * Answers the messages a connected game sends, one `Dispatcher` overload per message type. A
 * handler checks the game's session where the request concerns the account, then either does the
 * work before returning or spawns a coroutine that answers later on a copy of the connection's
 * sender. Replies of spawned tasks can therefore arrive in another order than their requests, and
 * the request id pairs them. Requests without an id are mostly dropped in silence when the account
 * is signed out. The `to_sdk_` functions at the end turn API records into the protocol's types.
 */
#include "app/sdk_server/requests.hpp"

#include "api/records/achievements.hpp"
#include "api/request.hpp"
#include "api/requests.hpp"
#include "api/routes.hpp"
#include "app/lifecycle.hpp"
#include "app/net_bridge/bridge.hpp"
#include "app/session_posts.hpp"
#include "base/module_logger.hpp"
#include "base/runtime.hpp"
#include "base/ui_post.hpp"
#include "core/realtime/chat.hpp"
#include "core/realtime/friends.hpp"

#include <boost/asio/co_spawn.hpp>

#include <algorithm>
#include <memory>
#include <optional>
#include <string_view>

namespace halvenport::app::sdk_server {

namespace {

namespace asio = boost::asio;

// The log target keeps the name earlier versions wrote, which log filters and reports name.
constexpr auto requests_log = base::module_logger<"halvenport::sdk_server">;

// The chat and presence limits count characters, while the address limit counts bytes, so accented
// text is not cut short for its longer encoding.
constexpr std::size_t kMaxChatChars = 2000;
constexpr std::size_t kMaxRichPresenceChars = 128;
constexpr std::size_t kMaxHostingAddressBytes = 64;

// The statistics route's texts; a refused reply says its own `error`, else "Erro HTTP {}".
constexpr api::FailureTexts kStatsTexts{.transport = "Sem conexão com a API",
                                        .invalid_reply = "Resposta inválida de estatísticas",
                                        .rule = api::StatusRule::error_member,
                                        .status_template = "Erro HTTP {}"};

// Carries the request's id, so the game can tell which of its pending requests failed.
orvek::ServerMessage error_answer(std::uint64_t request_id, const api::RequestError& error) {
    return {orvek::Error{request_id, error.detailed()}};
}

// A coroutine on the runtime whose escaping exception is logged like any other task's.
void spawn_task(const asio::any_io_executor& runtime, asio::awaitable<void> task) {
    // Returns without waiting for the task. The completion handler gets a null pointer when the
    // task ended normally, and without the handler an exception would vanish unlogged.
    asio::co_spawn(runtime, std::move(task), [](std::exception_ptr error) {
        if (error) base::log_escaped_exception(error);
    });
}

// ---------------------------------------------------------------------------------------------------
// Tasks: each owns copies of what it uses and answers on its own sender.

asio::awaitable<void> get_profile_task(std::uint64_t request_id, std::string target, OutgoingSender sender,
                                       api::SessionApiClient client) {
    // The parameters are taken by value because the task outlives the handler that spawned it, and
    // perhaps the connection too. If the game has gone by the time the profile arrives, the send
    // fails and the reply is dropped.
    auto profile = co_await api::fetch_profile(std::move(client), std::move(target));
    (void)sender.send(profile ? orvek::ServerMessage{orvek::Profile{request_id, to_sdk_profile(*profile)}}
                              : error_answer(request_id, profile.error()));
}

asio::awaitable<void> add_profile_comment_task(std::uint64_t request_id, std::string target, std::string content,
                                               OutgoingSender sender, api::SessionApiClient client) {
    auto comment = co_await api::post_profile_comment(std::move(client), std::move(target), std::move(content));
    (void)sender.send(comment ? orvek::ServerMessage{orvek::CommentAdded{request_id, to_sdk_comment(*comment)}}
                              : error_answer(request_id, comment.error()));
}

asio::awaitable<void> join_friend_task(std::uint64_t request_id, std::string friend_user_id, std::string game_id,
                                       OutgoingSender sender, SdkLinks services) {
    // Calls the bridge without a check, so the dispatcher must have found `connect_friend_game`
    // present before spawning this. The task's own copy of the services keeps the bridge alive
    // across the wait.
    auto address = co_await services.bridge->connect_friend_game(friend_user_id, game_id);
    (void)sender.send(address ? orvek::ServerMessage{orvek::JoinReady{request_id, net_bridge::endpoint_text(*address)}}
                              : orvek::ServerMessage{orvek::Error{request_id, address.error()}});
}

asio::awaitable<void> request_stats_task(api::SessionApiClient client, std::string game_id, OutgoingSender sender,
                                         std::uint64_t request_id) {
    // `client` and `game_id` are the task's own, so the account and the game stay those of the
    // moment the request was dispatched, whatever changes during the wait.
    auto stats = co_await api::request_json<api::PlayerStats>(
        client.api.client, api::routes::stats(client.api.base_url, client.token, game_id), kStatsTexts);
    (void)sender.send(stats ? orvek::ServerMessage{orvek::Stats{request_id, stats->stats, stats->achievements}}
                            : error_answer(request_id, stats.error()));
}

// One toast per unlocked achievement, in order.
void show_achievement_toasts(const std::vector<orvek::SdkAchievement>& unlocked, ui::Toasts& toasts) {
    for (const auto& achievement : unlocked) {
        toasts.show(ui::Toast{.kind = "system",
                              .icon = "🏆",
                              .title = "CONQUISTA DESBLOQUEADA",
                              .message = achievement.display_name,
                              .detail = achievement.description});
    }
}

asio::awaitable<void> store_stats_task(api::SessionApiClient client, std::weak_ptr<AccountScope> scope,
                                       std::string game_id, std::vector<std::string> achievements,
                                       orvek::StatsMap stats, SdkLinks services, OutgoingSender sender,
                                       std::uint64_t request_id) {
    // The batch limits are checked by the route before anything is sent.
    auto stored = co_await api::request_json<api::Stored>(
        client.api.client, api::routes::store_stats(client.api.base_url, client.token, game_id, achievements, stats),
        kStatsTexts);
    // A refused store unlocks nothing: the game hears one error, and no unlock event or toast
    // follows.
    if (!stored) {
        (void)sender.send(error_answer(request_id, stored.error()));
        co_return;
    }
    // Converted to the protocol's type once, then used for the events, the reply and the toasts.
    std::vector<orvek::SdkAchievement> unlocked;
    unlocked.reserve(stored->unlocked.size());
    for (auto& achievement : stored->unlocked) {
        unlocked.push_back({.api_name = std::move(achievement.api_name),
                            .display_name = std::move(achievement.display_name),
                            .description = std::move(achievement.description),
                            .icon_url = std::move(achievement.icon_url)});
    }
    // Unlock events are queued ahead of the reply, so a game that sees `StatsStored` has already
    // been given each unlock. With two unlocked, the queue holds two `AchievementUnlocked` and
    // then one `StatsStored`, which lists both again.
    for (const auto& achievement : unlocked) (void)sender.send({orvek::AchievementUnlocked{achievement}});
    (void)sender.send({orvek::StatsStored{request_id, unlocked}});
    // Storing plain statistics ends here, with its reply sent and neither a log line nor a job for
    // the UI.
    if (unlocked.empty()) co_return;
    requests_log().info({{"game", game_id}, {"count", std::to_string(unlocked.size())}}, "Conquistas desbloqueadas");
    // The achievements are the player's: their toasts show only while that account is signed in.
    post_in_scope(no_owner, std::move(scope), [unlocked = std::move(unlocked), toasts = services.toasts] {
        show_achievement_toasts(unlocked, *toasts);
    });
}

// One invitation a game asked for; every failure ends it silently.
asio::awaitable<void> invite_friend_task(SdkServerContext server, std::shared_ptr<const Session> session,
                                         std::string friend_user_id, std::string game_id) {
    // Fetches the list anew to turn the friend's user id into the username that the invitation is
    // addressed by, and to make sure that the id is a friend's at all.
    auto friends = co_await core::realtime::friends::fetch_friends(session->client(server.clients.main));
    // The invitation is the game's account's: it goes on that account's own connection, while it is the
    // signed-in one, and never from whoever signed in meanwhile (its friend list is cut off then).
    if (!session->scope().live()) {
        requests_log().info({{"game_id", game_id}}, "Game invite dropped: its session ended");
        co_return;
    }
    if (!friends) co_return;
    const auto found = std::ranges::find(*friends, friend_user_id, &api::FriendEntry::user_id);
    if (found == friends->end()) co_return;
    const std::string own_id = session->user_id();
    const auto running = server.games->running_game();
    // The protocol message for an invitation carries a name to show, so a fixed one stands in when
    // the launcher knows of no running game.
    const std::string game_name = running ? running->game_name : std::string("Emberfold");
    // Built from the inviting account's id, not the friend's: for user id "42" it is "p2p:42".
    const std::string connect_string = "p2p:" + own_id;
    // False when the account has no realtime connection, in which case the line below is not
    // logged. The entry itself is called unchecked, as the dispatcher looked for it before
    // spawning the task.
    if (server.services.game->send_game_invite(found->username, game_id, game_name, connect_string)) {
        requests_log().info({{"friend", found->username}, {"game_id", game_id}}, "Sent game invite via SDK");
    }
}

// A launcher service a request calls, or null when this assembly of the launcher lacks it (its slice or
// its member): calling an empty function would end the whole process from a connection's thread.
template <class Slice, class Function>
const Function* service(const std::shared_ptr<const Slice>& slice, Function Slice::*member) {
    // Tests the slice before reading the member, then the function for being empty. The returned
    // pointer reaches into the slice, so it holds only while the slice lives: use it at once or
    // copy the function.
    if (!slice || !((*slice).*member)) return nullptr;
    return &((*slice).*member);
}

// The answer to a request whose service is missing; for a request without an id, an error without one.
orvek::ServerMessage not_available(std::optional<std::uint64_t> request_id, std::string_view what) {
    // For example, a request with id 7 and "friend's game" is answered with error 7, "friend's
    // game: not available".
    return {orvek::Error{request_id, std::string(what) + ": not available"}};
}

// What a request of the game's account is answered while that account is signed out.
constexpr const char* kSessionEnded = "sessão encerrada";

// ---------------------------------------------------------------------------------------------------
// The dispatcher, one overload per message.

struct Dispatcher {
    // A reference, so the dispatcher lasts no longer than the call that made it. Work that goes on
    // afterwards takes copies of the connection's fields instead.
    SdkConnection& c;

    // False when the connection's writer is gone or its channel closed. Each handler returns this
    // result or true, so false from a dispatch means that an answer could not be queued, not that
    // the request failed.
    bool answer(orvek::ServerMessage message) const { return c.sender.send(std::move(message)); }

    // The game's account's session now; none while it is signed out or another account is signed in,
    // when nothing of an account may be served or done for the game.
    std::shared_ptr<const Session> session() const { return c.account ? c.account->session() : nullptr; }
    // A failure for the game but not for the connection: it stays open and the account may return
    // to it.
    bool refuse(std::uint64_t request_id) const { return answer({orvek::Error{request_id, kSessionEnded}}); }

    bool operator()(orvek::Hello&) const { return true; }  // a second hello gets no answer

    bool operator()(orvek::GetFriends& request) const {
        // Taken once and held as a shared pointer, so a sign-out during the fetch cannot destroy
        // the session under it. Asking twice could give a session first and none afterwards.
        const auto signed_in = session();
        if (!signed_in) return refuse(request.request_id);
        // Waits for the list here, unlike the handlers that spawn a task, so the reply or error is
        // queued before the dispatch returns.
        auto friends =
            core::realtime::friends::fetch_friends_blocking(c.server.runtime, signed_in->client(c.server.clients.main));
        if (!friends) return answer(error_answer(request.request_id, friends.error()));
        orvek::Friends reply{request.request_id, {}};
        reply.friends.reserve(friends->size());
        for (const auto& entry : *friends) reply.friends.push_back(to_sdk_friend(entry));
        return answer({std::move(reply)});
    }

    // Profiles follow a change of the configured API base while the game is connected; the token is
    // the account's session's.
    api::SessionApiClient current_main_client(const Session& signed_in) const {
        // Read at each request, not kept from the handshake, which is what lets a changed address
        // take effect at once. Only the string is copied out of the configuration.
        const std::string base =
            c.server.config->read([](const core::state::config::LauncherConfig& config) { return config.api_url; });
        api::SessionApiClient client = signed_in.client(c.server.clients.main);
        // Through the session's client, which ends when its account leaves.
        client.api = api::api_client_for(base, client.api.client);
        return client;
    }

    bool operator()(orvek::GetProfile& request) const {
        const auto signed_in = session();
        if (!signed_in) return refuse(request.request_id);
        // The client is built now, from the session just checked. The task does not look the
        // session up again, so a switch of accounts cannot give it another account's token.
        spawn_task(c.server.runtime, get_profile_task(request.request_id, std::move(request.target), c.sender,
                                                      current_main_client(*signed_in)));
        return true;
    }

    bool operator()(orvek::AddProfileComment& request) const {
        const auto signed_in = session();
        if (!signed_in) return refuse(request.request_id);
        // The text goes on as the game sent it: no length or emptiness check is made here, unlike
        // for chat.
        spawn_task(c.server.runtime,
                   add_profile_comment_task(request.request_id, std::move(request.target), std::move(request.content),
                                            c.sender, current_main_client(*signed_in)));
        return true;
    }

    bool operator()(orvek::ShowProfile& request) const {
        // This request has no id and gets no answer, so a signed-out game is ignored without an
        // error.
        if (!session()) return true;  // the launcher shows another account's pages, or none
        // Runs on the UI thread, after this handler may have returned, so the target and the
        // callback are owned by the job. The launcher is restored first and the profile asked for
        // second.
        base::post_to_ui([target = std::move(request.target), requested = c.server.services.profile_requested] {
            restore_from_tray(std::nullopt);
            requested(target);
        });
        return true;
    }

    bool operator()(orvek::GetChatHistory& request) const {
        const auto signed_in = session();
        if (!signed_in) return refuse(request.request_id);
        // Chat uses the client with the short limit, as the dispatch waits for the result.
        auto history = core::realtime::chat::fetch_chat_history_blocking(
            c.server.runtime, signed_in->client(c.server.clients.short_limit), request.user_id);
        // A failed fetch leaves before the read mark below, so messages the game never got are not
        // counted as read in the launcher.
        if (!history) return answer(error_answer(request.request_id, history.error()));
        // The server counts what it gave read: so does the launcher, as if its own window had read it.
        if (const auto* read = service(c.server.services.game, &GameServices::chat_read_in_game))
            post_while_current(no_owner, signed_in, [read = *read, user_id = request.user_id] { read(user_id); });
        orvek::ChatHistory reply{request.request_id, std::move(request.user_id), {}};
        reply.messages.reserve(history->size());
        for (const auto& message : *history) reply.messages.push_back(to_sdk_chat_message(message));
        return answer({std::move(reply)});
    }

    bool operator()(orvek::SendChat& request) const {
        // A view into the request's text, which must stay unmoved until the copy made for the
        // post. The trimmed text is both what is measured and what is sent.
        const std::string_view content = orvek::trim_whitespace(request.content);
        // Checked before the session, so a bad message gets this error even while signed out. A
        // text of spaces trims to nothing and is refused; 2000 characters pass and 2001 do not.
        if (content.empty() || orvek::count_chars(content) > kMaxChatChars) {
            return answer({orvek::Error{request.request_id, "mensagem vazia ou longa demais"}});
        }
        const auto signed_in = session();
        if (!signed_in) return refuse(request.request_id);
        auto sent = core::realtime::chat::post_chat_message_blocking(
            c.server.runtime, signed_in->client(c.server.clients.short_limit), request.user_id, std::string(content));
        // The reply carries the message as the server stored it, with its id and time, which the
        // game could not know by itself.
        if (!sent) return answer(error_answer(request.request_id, sent.error()));
        return answer({orvek::ChatSent{request.request_id, to_sdk_chat_message(*sent)}});
    }

    bool operator()(orvek::SetTyping& request) const {
        if (!session()) return true;  // the realtime connection is another account's, or none
        const auto* send = service(c.server.services.game, &GameServices::send_typing_notice);
        // A missing service is reported even though the message has no id, whereas a missing
        // session is passed over in silence.
        if (!send) return answer(not_available(std::nullopt, "typing notice"));
        (*send)(request.user_id, request.is_typing);
        return true;
    }

    bool operator()(orvek::SetRichPresence& request) const {
        std::optional<std::string> text;
        // Longer text is cut, not refused: of 130 characters the first 128 are kept. An absent
        // text stays absent and is passed on as such.
        if (request.text) text = std::string(orvek::first_chars(*request.text, kMaxRichPresenceChars));
        // Stored before the session check, so the launcher knows the game's text even while the
        // account is signed out. Only the update to the realtime connection needs a session.
        c.server.games->set_rich_presence(text);
        if (!session()) return true;
        const auto* send = service(c.server.services.game, &GameServices::send_presence_update);
        if (!send) return answer(not_available(std::nullopt, "presence update"));
        // Stays empty for a connection without an app id, and the update is then sent without one.
        std::optional<std::int32_t> app_id;
        if (c.app_id) app_id = static_cast<std::int32_t>(*c.app_id);
        (*send)("in_game", c.game_id, app_id, text);
        return true;
    }

    bool operator()(orvek::Hosting& request) const {
        // An address of 64 bytes is accepted, one of 65 ignored without an answer, and so is one
        // sent while signed out.
        if (request.address.size() > kMaxHostingAddressBytes || !session()) return true;
        const auto* reg = service(c.server.services.bridge, &BridgeServices::register_hosted_game);
        if (!reg) return answer(not_available(std::nullopt, "hosted game"));
        (*reg)(c.game_id, request.address);
        return true;
    }

    bool operator()(orvek::OverlayState& request) const {
        // Only logged: the launcher keeps no state of the overlay.
        requests_log().debug({{"open", request.open ? "true" : "false"}}, "In-game overlay state changed");
        return true;
    }

    bool operator()(orvek::OpenOverlayUi& request) const {
        // A launcher assembled without an overlay host answers like one that cannot start it: calling the
        // empty function would end the whole process from this thread.
        const auto* start = service(c.server.services.game, &GameServices::start_overlay_ui_host);
        if (!start) return answer(not_available(request.request_id, "overlay UI host"));
        // Needs no session, since the overlay host is started for the connection's own token and
        // game, not for an account. The call's outcome is awaited here, so the reply can carry the
        // endpoint and token.
        auto host = (*start)(c.ipc_token, c.game_id);
        if (!host) return answer({orvek::Error{request.request_id, "overlay UI host: " + host.error()}});
        return answer({orvek::OverlayUi{request.request_id, host->endpoint, host->token}});
    }

    bool operator()(orvek::ShowLauncher&) const {
        // The window may be touched only on the UI thread, so the restore is posted there. It
        // works without a session, as nothing of an account is shown to the game.
        base::post_to_ui([] { restore_from_tray(std::nullopt); });
        return true;
    }

    bool operator()(orvek::JoinFriend& request) const {
        if (!session()) return refuse(request.request_id);
        // Checked here because the task calls it without looking, and because the missing service
        // can still be answered at once under the request's id.
        if (!service(c.server.services.bridge, &BridgeServices::connect_friend_game))
            return answer(not_available(request.request_id, "friend's game"));
        spawn_task(c.server.runtime, join_friend_task(request.request_id, std::move(request.user_id), c.game_id,
                                                      c.sender, c.server.services));
        return true;
    }

    bool operator()(orvek::InviteFriend& request) const {
        const auto signed_in = session();
        // An invitation has no reply in either case, so a signed-out game is not told that it was
        // dropped.
        if (!signed_in) return true;
        if (!service(c.server.services.game, &GameServices::send_game_invite))
            return answer(not_available(std::nullopt, "game invite"));
        // The task gets the session itself, not just a client: it must ask after its wait whether
        // that session's scope still lives, and needs the user id for the connect string.
        spawn_task(c.server.runtime, invite_friend_task(c.server, signed_in, std::move(request.user_id), c.game_id));
        return true;
    }

    bool operator()(orvek::RequestStats& request) const {
        const auto signed_in = session();
        if (!signed_in) return refuse(request.request_id);
        // Statistics are asked for the game this connection was registered for, as the request
        // names no game of its own.
        spawn_task(c.server.runtime, request_stats_task(signed_in->client(c.server.clients.stats), c.game_id, c.sender,
                                                        request.request_id));
        return true;
    }

    bool operator()(orvek::StoreStats& request) const {
        const auto signed_in = session();
        if (!signed_in) return refuse(request.request_id);
        // Besides the client, the task gets the scope's handle, so that its toasts can be dropped
        // if the account leaves while the store is under way. The reply still goes to the game.
        spawn_task(c.server.runtime,
                   store_stats_task(signed_in->client(c.server.clients.stats), signed_in->scope_handle(), c.game_id,
                                    std::move(request.achievements), std::move(request.stats), c.server.services,
                                    c.sender, request.request_id));
        return true;
    }

    // Answered on the same queue as other messages and without a session, so a signed-out
    // connection can still be probed.
    bool operator()(orvek::Ping&) const { return answer({orvek::Pong{}}); }
};

// A friend list's entry and a profile's friend carry the same fields under the same names.
template <class Entry>
orvek::SdkFriend sdk_friend(const Entry& entry, std::string friendship) {
    // The friendship is a parameter because the two sources differ there: a friend list's entry
    // has its own status, a profile's friend does not.
    return {.user_id = entry.user_id,
            .username = entry.username,
            .display_name = entry.display_name,
            .status = entry.status,
            .game_id = entry.current_game_id,
            .rich_presence = entry.rich_presence,
            .friendship = std::move(friendship)};
}

orvek::SdkFriend profile_friend(const api::FullProfileFriend& entry) {
    // People listed on a profile are friends already, so the status is fixed. A named function
    // also lets the transforms below take it directly, which a template could not.
    return sdk_friend(entry, "accepted");
}

}  // namespace

bool dispatch_sdk_message(SdkConnection& connection, orvek::ClientMessage message) {
    // The message was taken by value, so handlers get it as mutable and may move its strings out.
    // A message type without an overload fails to compile instead of being ignored at run time.
    return std::visit(Dispatcher{connection}, message.value);
}

orvek::SdkFriend to_sdk_friend(const api::FriendEntry& entry) {
    // The list's own status is passed through, so an entry that is not accepted yet stays
    // recognisable to the game.
    return sdk_friend(entry, entry.friendship_status);
}

orvek::SdkChatMessage to_sdk_chat_message(const api::ChatMessageDto& message) {
    // `is_me` is taken from the API record here, while the realtime chat event works it out from
    // the recorded user id.
    return {.id = message.id,
            .sender_id = message.sender_id,
            .sender_display_name = message.sender_display_name,
            .recipient_id = message.recipient_id,
            .content = message.content,
            .is_me = message.is_me,
            .created_at = message.created_at};
}

orvek::SdkProfileComment to_sdk_comment(const api::FullProfileComment& comment) {
    return {.id = comment.id,
            .author_id = comment.author_id,
            .author_username = comment.author_username,
            .author_display_name = comment.author_display_name,
            .content = comment.content,
            .created_at = comment.created_at,
            .can_delete = comment.can_delete};
}

orvek::SdkProfile to_sdk_profile(const api::FullProfileData& profile) {
    // The protocol has plain strings for the name, avatar, bio and country, so an absent one
    // becomes empty and the game cannot tell it from one left blank. The current game and rich
    // presence are passed on as they are.
    orvek::SdkProfile out{.user_id = profile.id,
                          .account_id = profile.account_id,
                          .username = profile.username,
                          .display_name = profile.display_name.value_or(""),
                          .avatar_url = profile.avatar_url.value_or(""),
                          .bio = profile.bio.value_or(""),
                          .country = profile.country.value_or(""),
                          .status = profile.status,
                          .current_game_id = profile.current_game_id,
                          .rich_presence = profile.rich_presence,
                          .is_own_profile = profile.is_own_profile,
                          .friends_count = profile.friends_count};
    // The three lists start empty in `out` and are appended in the profile's own order.
    std::ranges::transform(profile.mutual_friends, std::back_inserter(out.mutual_friends), profile_friend);
    std::ranges::transform(profile.friends, std::back_inserter(out.friends), profile_friend);
    std::ranges::transform(profile.comments, std::back_inserter(out.comments), to_sdk_comment);
    return out;
}

}  // namespace halvenport::app::sdk_server
