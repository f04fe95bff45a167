/*
 * Runs the overlay's windows on the UI thread: it takes in the game's messages, the SDK's events
 * and the windows' own commands, applies them to HostState and sends the redrawn images to the
 * game. OverlayHost::run_pass does this in that order; passes are asked for by the connection
 * threads, by windows that need a redraw and by a timer. The windows' handlers only queue
 * commands, so opening and closing happens outside them. Passes run only after start has
 * succeeded, and stop once leave is called, as when the game disconnects or the SDK session is
 * rejected.
 */
#include "overlay/host.hpp"

#include "base/module_logger.hpp"
#include "orvek/protocol.hpp"
#include "overlay/game_connection.hpp"
#include "overlay/host_commands.hpp"
#include "overlay/overlay_window_state.hpp"
#include "overlay/rows.hpp"
#include "overlay/window.hpp"
#include "social/interface/chat_message_item.hpp"
#include "social/interface/chat_window_state.hpp"
#include "social/interface/conversation.hpp"
#include "social/interface/friend_item.hpp"
#include "social/interface/friends_window_state.hpp"

#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QMetaObject>
#include <QPointer>
#include <QQmlEngine>
#include <QQuickWindow>
#include <QTimer>

#include <algorithm>
#include <cmath>
#include <map>
#include <mutex>
#include <optional>
#include <thread>
#include <variant>
#include <vector>

namespace halvenport::overlay {

namespace {

using namespace commands;

// The log target keeps the name earlier versions wrote, which log filters and reports name.
constexpr auto host_log = base::module_logger<"halvenport::overlay_host">;

// Limits on windows open at once. A request for a user whose window is open raises that window
// before the limit is looked at; beyond the limit a request is ignored.
constexpr std::size_t kMaxChatWindows = 8;
constexpr std::size_t kMaxProfileWindows = 4;
// Nothing here wakes the loop for an SDK event, so this interval is about the longest one waits
// for a pass.
constexpr auto kPollInterval = std::chrono::milliseconds(50);

// What the friends window says while the game's account is signed out of the launcher.
const QString kSessionEndedNotice =
    QStringLiteral("Sessão encerrada. Entre de novo no Halvenport para ver seus amigos.");

QString qtext(const std::string& value) {
    return QString::fromStdString(value);
}

std::string stdtext(const QString& value) {
    return value.toStdString();
}

// The scale arrives in the game's hello: 0.1 becomes 0.5, 10 becomes 4, and NaN or infinity
// becomes 1. The finite test is needed because std::clamp would give a NaN back unchanged.
float usable_scale(float scale) {
    if (!std::isfinite(scale)) return 1.0F;
    return std::clamp(scale, 0.5F, 4.0F);
}

}  // namespace

// Everything the UI thread owns: windows, what the SDK told us, the game writer.
class HostState {
public:
    HostState(QQmlEngine& engine, OverlayHostOptions options) : engine(engine), options(std::move(options)) {}

    QQmlEngine& engine;
    OverlayHostOptions options;
    // In the order they were opened, which is also the order in which apply_scale hands out image
    // memory.
    std::vector<std::unique_ptr<OverlayHostWindow>> windows;
    std::vector<orvek::SdkFriend> friends;
    std::optional<orvek::SdkUser> user;
    // One per friend the SDK has told of chat with: a history or a message. The chat windows bind them,
    // and the friends window shows their unread counts.
    std::map<std::string, std::unique_ptr<social::Conversation>> conversations;
    // Kept when a profile window closes, so that opening it again shows the last known profile
    // while a new one is requested. The session's end clears it.
    std::map<std::string, orvek::SdkProfile> profiles;
    // A missing entry reads as not typing.
    std::map<std::string, bool> typing;
    // The launcher says so after each welcome while a world is hosted, and when a game reports one.
    bool hosting = false;
    // The game's account signed out of the launcher; a new welcome ends it.
    bool session_ended = false;
    // Chat messages sent and not answered yet, by request id: an error gives the text back to its window.
    struct PendingChat {
        std::string user_id;
        QString text;
    };
    std::map<std::uint64_t, PendingChat> pending_chats;
    // Filled by the windows' handlers and emptied once per pass. A command queued while that batch
    // runs waits for the next pass.
    std::vector<OverlayCommand> commands;
    // Null until a game connects and again after a failed write. The descriptor closes when the
    // connection's thread has let go of its share too.
    GameConnectionPtr writer;
    // Id 1 is the friends window's, so the others start at 2. A closed window's id is not handed
    // back.
    std::uint32_t next_window_id = 2;
    float scale = 1.0F;
    bool connected_once = false;
    std::chrono::steady_clock::time_point loop_start = std::chrono::steady_clock::now();
    std::function<void()> request_pass;
    // Owns the connections to the windows' render requests: they end with the host.
    QObject* context = nullptr;
    // Set when the SDK session is rejected; run_pass reads it and ends the host.
    bool leave = false;

    // --- writing to the game

    void send(const orvek::OverlayHostMessage& message) {
        // Without a game the message is dropped, not kept: a game that connects later learns of
        // the open windows from apply_scale.
        if (!writer) return;
        if (!orvek::write_overlay_message(writer->fd, message)) writer.reset();
    }

    // A window that has no image cannot be sent whole, so the game's copy of it would stay wrong:
    // the connection is given up, as after a frame that cannot be written.
    void require_image(const OverlayHostWindow& window) {
        if (!window.has_image()) writer.reset();
    }

    // --- windows

    OverlayHostWindow* find(std::uint32_t id) {
        for (auto& window : windows)
            if (window->id() == id) return window.get();
        return nullptr;
    }
    OverlayHostWindow* find(OverlayWindowKind kind, const QString& key) {
        for (auto& window : windows)
            if (window->kind() == kind && window->key() == key) return window.get();
        return nullptr;
    }
    std::size_t count(OverlayWindowKind kind) const {
        return static_cast<std::size_t>(
            std::count_if(windows.begin(), windows.end(), [kind](const auto& w) { return w->kind() == kind; }));
    }
    social::FriendsWindowState* friends_window() {
        auto* window = find(1);
        // The kind is tested before the cast, which itself checks nothing.
        return window && window->kind() == OverlayWindowKind::Friends
                   ? static_cast<social::FriendsWindowState*>(window->state())
                   : nullptr;
    }

    void open_window(std::unique_ptr<OverlayHostWindow> window) {
        // An invalid window is dropped here together with its state, so a caller must look the
        // window up again before using the state it passed in.
        if (!window->valid()) {
            host_log().error("overlay ui-host: component created without an adapter");
            return;
        }
        // The new window is not in the list yet, so there is nothing to skip and the room is what
        // all the open windows leave.
        window->set_scale(scale, room_beside(nullptr));
        require_image(*window);
        QObject::connect(window.get(), &OverlayHostWindow::needs_render, context, [this] {
            if (request_pass) request_pass();
        });
        auto* added = window.get();
        // Listed before the announcement, so an answer from the game finds the window by its id.
        windows.push_back(std::move(window));
        send({added->opened_message()});
    }

    void close_window(std::uint32_t id) {
        auto it = std::find_if(windows.begin(), windows.end(), [id](const auto& w) { return w->id() == id; });
        if (it == windows.end()) return;
        // Out of the list before anything else, so find no longer gives it and its image no longer
        // counts against the memory limit.
        std::unique_ptr<OverlayHostWindow> window = std::move(*it);
        windows.erase(it);
        // The friend may have been told that the user is typing; closing the chat takes that back.
        if (window->kind() == OverlayWindowKind::Chat)
            (void)orvek::sdk_client_send(options.sdk, {orvek::SetTyping{stdtext(window->key()), false}});
        // Sent whichever side asked for the close, the game's own CloseWindow included.
        send({orvek::WindowClosed{id}});
        // Dropped later: the close may come from inside this window's own input handling.
        window->disconnect();
        window.release()->deleteLater();
    }

    // The image bytes left under the frame memory limit beside every window but `skipped`.
    std::uint64_t room_beside(const OverlayHostWindow* skipped) const {
        // With a limit of 100 and images of 30 and 50, the room is 20, or 70 when the second is
        // skipped. At or over the limit the answer is 0, where unsigned subtraction would wrap
        // round to a huge number.
        std::uint64_t used = 0;
        for (const auto& window : windows)
            if (window.get() != skipped) used += window->image_bytes();
        return options.frame_memory_limit > used ? options.frame_memory_limit - used : 0;
    }

    // Runs when a game connects: windows opened earlier are redrawn at its scale and then
    // announced to it, since what was sent without a game was dropped.
    void apply_scale(float requested) {
        scale = usable_scale(requested);
        // Each window in turn, beside the ones already redrawn at the new scale.
        std::uint64_t used = 0;
        for (auto& window : windows) {
            // If the limit is 100 and the first window takes 60 at the new scale, the second is
            // given 40.
            window->set_scale(scale, options.frame_memory_limit > used ? options.frame_memory_limit - used : 0);
            used += window->image_bytes();
            require_image(*window);
        }
        // A separate loop, so that no window is announced until each has been redrawn: one left
        // without an image has reset the writer by now, and then none is sent. A failed send stops
        // the rest in the same way.
        for (auto& window : windows) {
            if (!writer) break;
            send({window->opened_message()});
        }
    }

    // --- content

    void refresh_friends_window() {
        // Rebuilds the whole window from the state held here, so a handler changes that state
        // first and calls this afterwards. With no friends window open it does nothing.
        auto* w = friends_window();
        if (w == nullptr) return;
        w->set_signed_in(!session_ended);
        // Before the first Connected event there is neither an ended session nor a user, and the
        // account fields keep what they had.
        if (session_ended) {
            w->set_own_username({});
            w->set_own_display_name({});
            w->set_own_avatar_letter(social::FriendsWindowState::brand_initial());
            w->set_action_message(kSessionEndedNotice);
        } else if (user) {
            w->set_own_username(qtext(user->username));
            w->set_own_display_name(qtext(user->display_name));
            w->set_own_avatar_letter(uppercase_initial(user->display_name));
            w->write_presence_status(QStringLiteral("in_game"));
        }
        QList<social::FriendItem> rows;
        int online = 0;
        for (const auto& entry : sorted_friends(friends)) {
            // The SDK's list also carries requests either way; like the main window, only friends show here.
            if (entry.friendship != "accepted") continue;
            const social::Conversation* conversation = find_conversation(entry.user_id);
            rows.push_back(
                overlay_friend_item(entry, conversation ? conversation->unread_count() : 0, options.catalogue.get()));
            // Whatever is not "offline" counts as online: friends with "online", "in_game" and
            // "offline" give 2.
            if (entry.status != "offline") ++online;
        }
        w->set_friend_count(static_cast<int>(rows.size()));
        w->set_online_count(online);
        w->friends().set_rows(rows);
        w->set_hosting_game(hosting);
        w->set_friends_loading(false);
    }

    // The pointer leads into `friends` and is good only until that list is replaced or cleared.
    const orvek::SdkFriend* friend_of(const std::string& user_id) const {
        for (const auto& entry : friends)
            if (entry.user_id == user_id) return &entry;
        return nullptr;
    }

    void refresh_chat_windows(const std::string& user_id) {
        for (auto& window : windows) {
            if (window->kind() != OverlayWindowKind::Chat || stdtext(window->key()) != user_id) continue;
            auto* w = static_cast<social::ChatWindowState*>(window->state());
            w->set_friend_user_id(qtext(user_id));
            // For a user who is not in the list, the window keeps the name it was opened with.
            if (const auto* entry = friend_of(user_id)) {
                w->set_friend_name(qtext(entry->display_name));
                w->set_friend_avatar_letter(uppercase_initial(entry->display_name));
                w->set_friend_status(qtext(entry->status));
                w->set_friend_game_name(
                    qtext(core::state::game_title(options.catalogue.get(), entry->game_id.value_or(""))));
            }
            // Looked up with find, because operator[] would add an entry for each user asked
            // about.
            const auto flag = typing.find(user_id);
            w->set_friend_is_typing(flag != typing.end() && flag->second);
        }
    }

    void apply_profile(const std::string& user_id) {
        // Called both when a profile arrives and when its window opens, so whichever happens last
        // fills the window. Until a profile is held, the window stays in its loading state.
        const auto held = profiles.find(user_id);
        if (held == profiles.end()) return;
        const orvek::SdkProfile& p = held->second;
        for (auto& window : windows) {
            if (window->kind() != OverlayWindowKind::Profile || stdtext(window->key()) != user_id) continue;
            auto* w = static_cast<OverlayWindowState*>(window->state());
            w->set_profile_user_id(qtext(p.user_id));
            // A profile without an account id shows as 0.
            w->set_profile_account_id(p.account_id.value_or(0));
            w->set_profile_username(qtext(p.username));
            w->set_profile_display_name(qtext(p.display_name));
            w->set_profile_avatar_letter(ui_avatar_letter(p.username));
            w->set_profile_status(qtext(p.status));
            w->set_profile_game_id(
                qtext(core::state::game_title(options.catalogue.get(), p.current_game_id.value_or(""))));
            w->set_profile_bio(qtext(p.bio));
            w->set_profile_country(qtext(p.country));
            // Limited before narrowing: 3,000,000,000 becomes 2,147,483,647 and not a negative
            // number.
            w->set_profile_friends_count(static_cast<int>(std::min<std::uint64_t>(p.friends_count, INT32_MAX)));
            QList<social::FriendItem> mutual;
            for (const auto& entry : p.mutual_friends) mutual.push_back(sdk_friend_to_item(entry));
            w->set_mutual_friend_count(static_cast<int>(mutual.size()));
            w->mutual_friends().set_rows(mutual);
            w->set_profile_comment_count(static_cast<int>(p.comments.size()));
            w->profile_comments().set_rows(overlay_comment_rows(p.comments, options.clock()));
            w->set_loading(false);
        }
    }

    static QString ui_avatar_letter(const std::string& username);

    social::Conversation* find_conversation(const std::string& user_id) const {
        const auto found = conversations.find(user_id);
        return found == conversations.end() ? nullptr : found->second.get();
    }

    // The conversation with `user_id`, made on first use and bound then to its open chat window; a
    // change of its unread count changes the friend's row alone in the friends window.
    social::Conversation& conversation_of(const std::string& user_id) {
        if (auto* held = find_conversation(user_id)) return *held;
        // References into a std::map stay good when other entries are added, so `slot` can be
        // filled and returned from here.
        auto& slot = conversations[user_id];
        slot = std::make_unique<social::Conversation>(qtext(user_id));
        QObject::connect(slot.get(), &social::Conversation::unread_changed, context,
                         [this, peer = qtext(user_id)](int count) {
                             if (auto* w = friends_window()) social::show_unread_count(w->friends(), peer, count);
                         });
        // A chat opened before its conversation existed is bound here; one opened afterwards is
        // bound by the OpenChat command. Each window is thus bound once, and a message is not
        // handled twice by it.
        for (auto& window : windows)
            if (window->kind() == OverlayWindowKind::Chat && stdtext(window->key()) == user_id)
                bind_chat(*static_cast<social::ChatWindowState*>(window->state()), *slot);
        return *slot;
    }

    // The chat window shows the conversation's own rows, the newest in view.
    static void show_conversation(social::ChatWindowState& w, social::Conversation& conversation) {
        w.set_messages(&conversation.rows());
        w.set_loading_history(false);
        w.chat_window_scroll_to_bottom();
    }

    // The chat window follows the conversation: a history or a message ends the loading and scrolls
    // to the newest row.
    static void bind_chat(social::ChatWindowState& w, social::Conversation& conversation) {
        // The window's state is the receiver, so the connection ends when the window is deleted,
        // while the conversation lives on for the next one.
        QObject::connect(&conversation, &social::Conversation::history_loaded, &w,
                         [window = &w, conversation = &conversation] { show_conversation(*window, *conversation); });
        QObject::connect(&conversation, &social::Conversation::message_added, &w,
                         [window = &w, conversation = &conversation] { show_conversation(*window, *conversation); });
    }

    // A message the SDK told of, added to its conversation unless it is there already.
    void add_chat_message(const std::string& user_id, const orvek::SdkChatMessage& message) {
        social::Conversation& conversation = conversation_of(user_id);
        const QString id = qtext(message.id);
        // The same message can come in a history, as ChatSent and as ChatReceived. Its id decides,
        // and the row that came first stays.
        if (std::ranges::any_of(conversation.messages(), [&](const auto& row) { return row.id == id; })) return;
        const auto row = sdk_chat_message_to_item(message);
        if (message.is_me)
            conversation.add_sent(row);
        else
            conversation.receive(row);
    }

    bool has_chat_window(const std::string& user_id) {
        return find(OverlayWindowKind::Chat, qtext(user_id)) != nullptr;
    }

    void request_profile(const QString& user_id) {
        (void)orvek::sdk_client_send(
            options.sdk, {orvek::GetProfile{orvek::sdk_client_next_request_id(options.sdk), stdtext(user_id)}});
    }

    // --- game messages

    void open_friends() {
        if (find(1) != nullptr) {
            refresh_friends_window();
            send({orvek::WindowRaise{1}});
            return;
        }
        auto state = std::make_unique<social::FriendsWindowState>();
        auto* w = state.get();
        // Actions the overlay does not carry out itself become LauncherOnly, which asks for the
        // launcher and shows a hint in this window.
        w->on_send_friend_request().set_handler([this](const QString&) { commands.emplace_back(LauncherOnly{}); });
        w->on_set_presence_status().set_handler([this](const QString&) { commands.emplace_back(LauncherOnly{}); });
        w->on_close_window().set_handler([this] { commands.emplace_back(CloseWindowCommand{1}); });
        w->on_copy_friend_code().set_handler([this] { commands.emplace_back(LauncherOnly{}); });
        w->on_open_chat().set_handler([this](const QString& id) { commands.emplace_back(OpenChat{id}); });
        w->on_invite_friend().set_handler([this](const QString& id, const QString& name) {
            commands.emplace_back(InviteFriend{id, name});
        });
        w->on_join_friend().set_handler(
            [this](const QString&, const QString&) { commands.emplace_back(LauncherOnly{}); });
        w->on_minimize_window().set_handler([this] { commands.emplace_back(MinimizeWindow{1}); });
        w->on_open_profile().set_handler([this](const QString& id) { commands.emplace_back(OpenProfile{id}); });
        w->on_open_launcher().set_handler([this] { commands.emplace_back(OpenLauncher{}); });
        w->set_overlay_mode(true);
        open_window(OverlayHostWindow::create(
            engine, {OverlayWindowKind::Friends, 1, {}, 340, 600, 300, options.image_byte_limit}, std::move(state)));
        // Filled at once from what is already held; the list requested next arrives later as a
        // Friends message and refreshes it again. A signed-out session asks for nothing.
        refresh_friends_window();
        if (!session_ended) (void)orvek::sdk_client_get_friends(options.sdk);
    }

    void handle_game(const orvek::GameMessage& message) {
        std::visit(
            [this](const auto& m) {
                using M = std::decay_t<decltype(m)>;
                // The hello that counts was read by the connection's thread before its messages
                // were queued, so a later one has no effect.
                if constexpr (std::is_same_v<M, orvek::OverlayHello>) {
                } else if constexpr (std::is_same_v<M, orvek::OpenFriends>) {
                    open_friends();
                } else if constexpr (std::is_same_v<M, orvek::CloseWindow>) {
                    close_window(m.window);
                } else if constexpr (std::is_same_v<M, orvek::ResizeWindow>) {
                    // The game may name a window that has just closed here; find then gives null
                    // and the message is ignored, as for input below.
                    auto* window = find(m.window);
                    if (window != nullptr && window->resize_logical(m.width, m.height, room_beside(window)))
                        require_image(*window);
                } else {
                    // The remaining types are input for one window, checked here so that a value
                    // out of range never reaches it.
                    const orvek::GameMessage input{m};
                    if (!acceptable_input(input)) {
                        host_log().debug("overlay ui-host: dropped input with a value out of range");
                        return;
                    }
                    if (auto* window = find(m.window)) window->dispatch(input);
                }
            },
            message.value);
    }

    // --- SDK events

    void handle_sdk(const orvek::SdkEvent& event) {
        if (const auto* connected = std::get_if<orvek::SdkEvent::Connected>(&event.value)) {
            user = connected->user;
            // Tests and clears the flag in one step. The notice is taken away only if it is still
            // the text shown, so another message in its place survives.
            if (std::exchange(session_ended, false)) {
                if (auto* w = friends_window(); w && w->action_message() == kSessionEndedNotice)
                    w->set_action_message({});
            }
            // A new connection hears of a hosted world right after its welcome.
            hosting = false;
            (void)orvek::sdk_client_get_friends(options.sdk);
            // Shows the new user now; the rows follow when the list just asked for arrives.
            refresh_friends_window();
            return;
        }
        if (const auto* rejected = std::get_if<orvek::SdkEvent::Rejected>(&event.value)) {
            host_log().warn({{"reason", rejected->reason}}, "overlay ui-host: SDK session rejected");
            // Only noted here: run_pass checks after each event and ends the host before it
            // handles the rest of the batch.
            leave = true;
            return;
        }
        const auto* wrapped = std::get_if<orvek::SdkEvent::Message>(&event.value);
        if (wrapped == nullptr) return;
        std::visit([this](const auto& m) { handle_server_message(m); }, wrapped->message.value);
    }

    void handle_server_message(const orvek::Friends& m) {
        friends = m.friends;
        refresh_friends_window();
        // Open chats take their name, status and game from the same list, so they are refreshed
        // along with it.
        std::vector<std::string> keys;
        for (auto& window : windows)
            if (window->kind() == OverlayWindowKind::Chat) keys.push_back(stdtext(window->key()));
        for (const auto& key : keys) refresh_chat_windows(key);
    }
    void handle_server_message(const orvek::Profile& m) {
        profiles[m.profile.user_id] = m.profile;
        apply_profile(m.profile.user_id);
    }
    // The message itself is not read: each open profile is requested again, and the answer
    // replaces its comments.
    void handle_server_message(const orvek::CommentAdded&) {
        for (auto& window : windows)
            if (window->kind() == OverlayWindowKind::Profile) request_profile(window->key());
    }
    void handle_server_message(const orvek::ChatHistory& m) {
        QList<social::ChatMessageItem> rows;
        for (const auto& message : m.messages) rows.push_back(sdk_chat_message_to_item(message));
        // For a first history, conversation_of makes the conversation and binds its open window
        // before set_history runs, so the window is already listening.
        conversation_of(m.user_id).set_history(std::move(rows));
    }
    void handle_server_message(const orvek::ChatSent& m) {
        // Once answered, a later error with this id no longer gives the text back.
        pending_chats.erase(m.request_id);
        add_chat_message(m.message.recipient_id, m.message);
    }
    void handle_server_message(const orvek::ChatReceived& m) {
        const auto& message = m.message;
        // The conversation is named after the other side: for a message from A to B, A's overlay
        // files it under B, and B's under A.
        const std::string partner = message.is_me ? message.recipient_id : message.sender_id;
        // A message ends the partner's typing mark without waiting for a Typing event.
        typing.erase(partner);
        const bool shown = has_chat_window(message.sender_id);
        if (!message.is_me && !shown) conversation_of(message.sender_id).count_unread();
        add_chat_message(partner, message);
        refresh_chat_windows(partner);
        // Shown in its open chat window, the message is read: reading the conversation from the server
        // counts it read there and in the launcher.
        if (!message.is_me && shown) request_chat_history(message.sender_id);
    }
    void handle_server_message(const orvek::Typing& m) {
        typing[m.user_id] = m.is_typing;
        refresh_chat_windows(m.user_id);
    }
    void handle_server_message(const orvek::FriendPresence& m) {
        // Presence for someone who is not in the list adds no entry; new friends come with the
        // whole list.
        for (auto& entry : friends) {
            if (entry.user_id != m.user_id) continue;
            entry.status = m.status;
            entry.game_id = m.game_id;
            entry.rich_presence = m.rich_presence;
        }
        refresh_friends_window();
        refresh_chat_windows(m.user_id);
    }
    // No change is applied directly: the whole list is fetched again and arrives as Friends.
    void handle_server_message(const orvek::FriendsChanged&) { (void)orvek::sdk_client_get_friends(options.sdk); }
    void handle_server_message(const orvek::HostingState& m) {
        hosting = m.hosting;
        refresh_friends_window();
    }
    void handle_server_message(const orvek::Error& m) {
        host_log().debug({{"message", m.message}}, "overlay ui-host: SDK error");
        // An error that names no request, or one that is not a pending chat, is only logged.
        if (!m.request_id) return;
        const auto pending = pending_chats.find(*m.request_id);
        if (pending == pending_chats.end()) return;
        // Comes before the erase, because the user id and the text are passed as references into
        // that entry.
        chat_not_sent(pending->second.user_id, pending->second.text, qtext(m.message));
        pending_chats.erase(pending);
    }
    // Everything of the account goes: its chats and profiles close with what was typed in them, and
    // the friends window is emptied and says why, until the account's next welcome.
    void handle_server_message(const orvek::SessionEnded&) {
        session_ended = true;
        user.reset();
        // The ids are gathered first, since close_window erases from `windows` and would
        // invalidate a loop running over it.
        std::vector<std::uint32_t> closing;
        for (const auto& window : windows)
            if (window->kind() != OverlayWindowKind::Friends) closing.push_back(window->id());
        for (const auto id : closing) close_window(id);
        friends.clear();
        conversations.clear();
        profiles.clear();
        typing.clear();
        pending_chats.clear();
        refresh_friends_window();
    }
    // Server messages without an overload of their own end up here and are ignored. A new type
    // compiles without a handler, so its absence shows only at run time.
    template <class Other>
    void handle_server_message(const Other&) {}

    // A message that did not go out: its window says so and has the text back to send again.
    void chat_not_sent(const std::string& user_id, const QString& text, const QString& reason) {
        auto* window = find(OverlayWindowKind::Chat, qtext(user_id));
        // If the chat was closed meanwhile, there is no field to give the text back to and nothing
        // is shown.
        if (window == nullptr) return;
        auto* w = static_cast<social::ChatWindowState*>(window->state());
        w->set_composer_notice(QStringLiteral("Não foi possível entregar a mensagem: %1").arg(reason));
        w->return_message(text);
    }

    // True while the account is signed out: what would act for it only repeats why it cannot.
    bool refused_while_ended() {
        if (!session_ended) return false;
        if (auto* w = friends_window()) w->set_action_message(kSessionEndedNotice);
        return true;
    }

    // --- commands

    void run(const OpenChat& c) {
        if (refused_while_ended()) return;
        const std::string user_id = stdtext(c.user_id);
        // Opened or raised, the chat takes the keyboard in its message field, as in the launcher.
        if (auto* open = find(OverlayWindowKind::Chat, c.user_id)) {
            send({orvek::WindowRaise{open->id()}});
            static_cast<social::ChatWindowState*>(open->state())->focus_message_field();
            return;
        }
        if (count(OverlayWindowKind::Chat) >= kMaxChatWindows) return;
        auto state = std::make_unique<social::ChatWindowState>();
        auto* w = state.get();
        // Taken before the window exists, so that the handlers below can hold the id by value and
        // need no pointer to the window.
        const std::uint32_t id = next_window_id++;
        w->on_hide_window().set_handler([this, id] { commands.emplace_back(CloseWindowCommand{id}); });
        w->on_minimize_window().set_handler([this, id] { commands.emplace_back(MinimizeWindow{id}); });
        w->on_send_message().set_handler([this, key = c.user_id](const QString& text) {
            commands.emplace_back(SendChat{key, text});
        });
        w->on_typing_changed().set_handler([this, key = c.user_id](bool flag) {
            commands.emplace_back(SetTyping{key, flag});
        });
        const auto* entry = friend_of(user_id);
        w->set_friend_name(entry ? qtext(entry->display_name) : QStringLiteral("Amigo"));
        w->set_overlay_mode(true);
        // Looked up before the window opens. Null means nothing of this chat has arrived, so the
        // window shows as loading until conversation_of makes the conversation and binds it.
        social::Conversation* conversation = find_conversation(user_id);
        w->set_loading_history(conversation == nullptr);
        open_window(OverlayHostWindow::create(
            engine, {OverlayWindowKind::Chat, id, c.user_id, 440, 540, 380, options.image_byte_limit},
            std::move(state)));
        // The window is looked up again because open_window may have dropped it; in that case `w`
        // no longer points at anything.
        if (auto* opened = find(OverlayWindowKind::Chat, c.user_id); opened && conversation) {
            auto& shown = *static_cast<social::ChatWindowState*>(opened->state());
            show_conversation(shown, *conversation);
            bind_chat(shown, *conversation);
        }
        if (auto* opened = find(OverlayWindowKind::Chat, c.user_id))
            static_cast<social::ChatWindowState*>(opened->state())->focus_message_field();
        // Clears the count here at once, while the history request below has the server do the
        // same.
        if (conversation != nullptr) conversation->mark_read();
        refresh_chat_windows(user_id);
        request_chat_history(user_id);
    }
    // The conversation with `user_id` from the server, which counts it read (in the launcher too).
    void request_chat_history(const std::string& user_id) {
        (void)orvek::sdk_client_send(options.sdk,
                                     {orvek::GetChatHistory{orvek::sdk_client_next_request_id(options.sdk), user_id}});
    }
    void run(const OpenProfile& c) {
        if (refused_while_ended()) return;
        const std::string user_id = stdtext(c.user_id);
        if (auto* open = find(OverlayWindowKind::Profile, c.user_id)) {
            send({orvek::WindowRaise{open->id()}});
            return;
        }
        if (count(OverlayWindowKind::Profile) >= kMaxProfileWindows) return;
        auto state = std::make_unique<OverlayWindowState>();
        auto* w = state.get();
        const std::uint32_t id = next_window_id++;
        w->on_close_window().set_handler([this, id] { commands.emplace_back(CloseWindowCommand{id}); });
        w->on_minimize_window().set_handler([this, id] { commands.emplace_back(MinimizeWindow{id}); });
        w->on_open_profile_in_launcher().set_handler(
            [this, key = c.user_id] { commands.emplace_back(ShowProfileInLauncher{key}); });
        w->on_send_profile_comment().set_handler([this, key = c.user_id](const QString& text) {
            commands.emplace_back(AddComment{key, text});
        });
        w->on_open_user_profile().set_handler(
            [this](const QString& other) { commands.emplace_back(OpenProfile{other}); });
        w->set_dark_mode(true);
        w->set_profile_user_id(c.user_id);
        // A profile held from earlier is shown at once without the loading state, then replaced by
        // the answer to the request below.
        w->set_loading(!profiles.contains(user_id));
        open_window(OverlayHostWindow::create(
            engine, {OverlayWindowKind::Profile, id, c.user_id, 460, 580, 380, options.image_byte_limit},
            std::move(state)));
        // Must follow open_window, because it looks for its target among the listed windows.
        apply_profile(user_id);
        request_profile(c.user_id);
    }
    void run(const CloseWindowCommand& c) { close_window(c.window); }
    // Nothing changes on this side: the window stays listed and keeps its image, and only the game
    // is told.
    void run(const MinimizeWindow& c) { send({orvek::WindowMinimized{c.window}}); }
    void run(const SendChat& c) {
        if (refused_while_ended()) return;
        // What goes out is trimmed, so "  oi " is sent as "oi"; text of nothing but whitespace is
        // ignored.
        const std::string trimmed(orvek::trim_whitespace(stdtext(c.text)));
        if (trimmed.empty()) return;
        const std::string user_id = stdtext(c.user_id);
        const orvek::SentRequest sent = orvek::sdk_client_send_chat(options.sdk, user_id, trimmed);
        // A message that never left has no answer to wait for, so its text goes back to the window
        // at once.
        if (!sent.sent) {
            chat_not_sent(user_id, c.text, QStringLiteral("sem conexão com o Halvenport"));
            return;
        }
        // Holds the text as typed, not the trimmed one, so that an error returns just what was in
        // the field.
        pending_chats[sent.request_id] = {user_id, c.text};
        (void)orvek::sdk_client_send(options.sdk, {orvek::SetTyping{user_id, false}});
    }
    void run(const SetTyping& c) {
        (void)orvek::sdk_client_send(options.sdk, {orvek::SetTyping{stdtext(c.user_id), c.typing}});
    }
    void run(const OpenLauncher&) {
        (void)orvek::sdk_client_send(options.sdk, {orvek::ShowLauncher{}});
        // The game is told as well as the launcher, each over its own connection; with no game
        // connected this part does nothing.
        send({orvek::OpenLauncher{}});
    }
    void run(const ShowProfileInLauncher& c) {
        if (refused_while_ended()) return;
        (void)orvek::sdk_client_send(options.sdk, {orvek::ShowProfile{stdtext(c.user_id)}});
        send({orvek::OpenLauncher{}});
    }
    void run(const AddComment& c) {
        if (refused_while_ended()) return;
        (void)orvek::sdk_client_add_profile_comment(options.sdk, stdtext(c.user_id), stdtext(c.text));
    }
    void run(const InviteFriend& c) {
        if (refused_while_ended()) return;
        (void)orvek::sdk_client_send(options.sdk, {orvek::InviteFriend{stdtext(c.user_id)}});
        if (auto* w = friends_window())
            w->set_action_message(QStringLiteral("Convite enviado para %1!").arg(c.display_name));
    }
    void run(const LauncherOnly&) {
        (void)orvek::sdk_client_send(options.sdk, {orvek::ShowLauncher{}});
        if (auto* w = friends_window())
            w->set_action_message(QStringLiteral("Use a janela do Halvenport para esta ação."));
    }

    // --- frames

    void frame_pass() {
        for (auto& window : windows) {
            // Tested for each window, because a frame that fails to go out gives up the connection
            // and the rest must not use it.
            if (!writer) return;
            if (!window->send_frame(writer->fd)) writer.reset();
        }
    }
};

// The letter for a username: "ana" gives "A" and an empty name gives "U". Only a to z are raised;
// any other first character is returned as it is.
QString HostState::ui_avatar_letter(const std::string& username) {
    if (username.empty()) return QStringLiteral("U");
    const QString all = qtext(username);
    // A character outside the basic plane takes two QChars, and taking only the first would leave
    // half a pair, which is not a character.
    const qsizetype length = all.at(0).isHighSurrogate() && all.size() > 1 ? 2 : 1;
    const QChar c = all.at(0);
    if (c >= u'a' && c <= u'z') return QString(QChar(c.unicode() - u'a' + u'A'));
    return all.left(length);
}

OverlayHost::OverlayHost(QQmlEngine& engine, OverlayHostOptions options)
    : m_state(std::make_unique<HostState>(engine, std::move(options))), m_shared(std::make_shared<HostShared>()) {
    // Every overlay window renders in software into our images (a no-op once the process chose it).
    QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
    m_state->request_pass = [this] { schedule_pass(); };
    m_state->context = this;
    QPointer<OverlayHost> self(this);
    // Called on the connection threads, so it only posts. The application is the receiver because
    // the host may be gone by then; the pointer to the host is tested on the UI thread, where the
    // posted job runs.
    m_shared->wake = [self] {
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [self] {
                if (self) self->schedule_pass();
            },
            Qt::QueuedConnection);
    };
    auto* poll = new QTimer(this);
    poll->setInterval(kPollInterval);
    connect(poll, &QTimer::timeout, this, [this] { schedule_pass(); });
    poll->start();
}

OverlayHost::~OverlayHost() {
    {
        // Under the queue's lock, so a push either finishes before this or returns false, which
        // ends its connection's thread.
        const std::lock_guard lock(m_shared->mutex);
        m_shared->closed = true;
        m_shared->wake = nullptr;
    }
    if (m_shared->listener >= 0) {
        // Set before the shutdown: the accept thread reads it as soon as accept returns, and would
        // otherwise go round its loop again.
        m_shared->stopping = true;
        ::shutdown(m_shared->listener, SHUT_RDWR);
    }
    // The windows' handlers point into HostState, so they are destroyed while all its members
    // still exist. Left to its destructor, `commands` and others declared after `windows` would go
    // first.
    m_state->windows.clear();
}

std::expected<void, std::string> OverlayHost::start() {
    const std::string& endpoint = m_state->options.endpoint;
    const bool is_path = endpoint.find('/') != std::string::npos;
    // A socket file left from an earlier run would make bind fail. An endpoint with an embedded
    // zero is left alone, since c_str would name a different, shorter path; listen_on refuses it.
    if (is_path && endpoint.find('\0') == std::string::npos) ::unlink(endpoint.c_str());
    auto listener = listen_on(endpoint);
    if (!listener) return std::unexpected(listener.error());
    // The mode leaves the socket file to its owner; an abstract name has no file to set it on.
    if (is_path) ::chmod(endpoint.c_str(), 0600);
    // Stored before the thread starts, because the thread reads it without taking the lock.
    m_shared->listener = *listener;
    try {
        std::thread thread(accept_overlay_connections, m_shared, m_state->options.token, m_state->options.hello_limit);
        // Named before the detach, after which the handle no longer refers to the thread. Linux
        // allows 15 bytes for a name, and this one has 14.
        pthread_setname_np(thread.native_handle(), "ui-host-listen");
        thread.detach();
    } catch (const std::system_error& e) {
        return std::unexpected(std::string(e.what()));
    }
    host_log().info("overlay ui-host listening");
    m_state->loop_start = std::chrono::steady_clock::now();
    // Until this is set, schedule_pass returns at once, so the timer's earlier ticks do nothing.
    m_running = true;
    schedule_pass();
    return {};
}

bool OverlayHost::running() const {
    return m_running;
}

QObject* OverlayHost::window_state(std::uint32_t id) const {
    auto* window = m_state->find(id);
    return window ? window->state() : nullptr;
}

QQuickWindow* OverlayHost::quick_window(std::uint32_t id) const {
    auto* window = m_state->find(id);
    return window ? window->quick_window() : nullptr;
}

QImage OverlayHost::window_image(std::uint32_t id) const {
    auto* window = m_state->find(id);
    // A deep copy, so later redraws of the window do not change the image the caller holds.
    return window ? window->image().copy() : QImage();
}

void OverlayHost::schedule_pass() {
    // Requests made before the queued pass runs fold into it: ten messages pushed in a row can
    // lead to a single pass that takes all ten.
    if (m_pass_scheduled || !m_running) return;
    m_pass_scheduled = true;
    QMetaObject::invokeMethod(
        this, [this] { run_pass(); }, Qt::QueuedConnection);
}

void OverlayHost::run_pass() {
    // Cleared at the start, so that a request made during this pass queues another one and is not
    // lost.
    m_pass_scheduled = false;
    if (!m_running) return;
    HostState& s = *m_state;
    // The whole queue is taken under the lock and handled without it, so the connection threads
    // can go on pushing meanwhile.
    for (auto& event : m_shared->take()) {
        if (auto* connected = std::get_if<HostConnected>(&event)) {
            // A later connection takes the place of the one held, and apply_scale announces the
            // open windows to it.
            s.writer = std::move(connected->connection);
            s.connected_once = true;
            s.apply_scale(connected->scale);
        } else if (auto* game = std::get_if<HostGame>(&event)) {
            s.handle_game(game->message);
        } else {
            s.writer.reset();
            host_log().info("overlay ui-host: game disconnected, exiting");
            leave();
            return;
        }
    }
    for (const auto& event : orvek::sdk_client_poll(s.options.sdk)) {
        s.handle_sdk(event);
        if (s.leave) {
            leave();
            return;
        }
    }
    // After the game's input, so a command that input has queued runs in the same pass, before the
    // frames go out.
    for (const auto& command : std::exchange(s.commands, {})) std::visit([&s](const auto& c) { s.run(c); }, command);
    if (s.writer) s.frame_pass();
    // Asks whether a game ever connected, not whether one is connected now: a writer lost to a
    // failed write does not count as never connected.
    if (!s.connected_once && std::chrono::steady_clock::now() - s.loop_start > s.options.never_connected_limit) {
        host_log().info("overlay ui-host: game never connected, exiting");
        leave();
    }
}

void OverlayHost::leave() {
    // Lets `finished` be emitted once, however many reasons to end come together.
    if (!m_running) return;
    m_running = false;
    const std::string& endpoint = m_state->options.endpoint;
    // Takes away the path only. The accept thread goes on until the destructor shuts the listener
    // down.
    if (endpoint.find('/') != std::string::npos) ::unlink(endpoint.c_str());
    m_state->writer.reset();
    emit finished();
}

}  // namespace halvenport::overlay
