#pragma once

// The signed-in session as one object: made on sign-in, replaced on an account switch, dropped on
// sign-out. A window, a state or a task holds the std::shared_ptr<const Session> it was made for and
// asks that session's scope whether the account is still the signed-in one; its reply applies only then:
//
//   auto session = context.sessions->current();
//   if (!session) return;  // nobody signed in
//   runtime.spawn(fetch_inventory_task(session, ...));
//   ...
//   if (!session->scope().live()) co_return;
//   post_while_current(weak_from_this(), session, [items](Controller& self) { self.show(items); });
//
// One scope per session, not per account: the same account signed in again is another session, so a
// reply asked for by the first one does not land in the second.

#include "api/api_client.hpp"
#include "api/session_api_client.hpp"
#include "api/session_token.hpp"
#include "app/account_scope.hpp"
#include "core/realtime/presence.hpp"
#include "core/realtime/realtime_handle.hpp"
#include "core/realtime/realtime_messages.hpp"
#include "core/state/listeners.hpp"
#include "core/state/shared.hpp"

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace halvenport::app {

// Who signs in, as sign-in and the stored session know it.
struct SessionAccount {
    std::string api_url;
    std::string token;
    std::string user_id;
};

// The HTTP clients made at start-up that a session's requests go through.
struct SessionClients {
    api::HttpClient main;         // 35 s: the store, purchases, the card's requests
    api::HttpClient account;      // 35 s: the session, the profile, friends
    api::HttpClient social;       // 35 s: chat
    api::HttpClient short_limit;  // 10 s: refreshes after realtime events
};

// The realtime messages of one session, handed to subscribers by kind. The gate sees each message
// first and may drop it; then every subscriber runs, in the order they subscribed. Dispatch runs on
// the connection's task: a subscriber must return at once (post to the UI, never wait).
class RealtimeEvents {
public:
    using Message = core::realtime::WsServerNotification;
    using Handler = std::function<void(const Message&)>;
    using Gate = std::function<bool(const Message&)>;

    // Runs `handler` for each accepted message of kind Event (ws::DirectMessage, ws::PresenceUpdate, ...).
    template <class Event>
    void on(std::function<void(const Event&)> handler) {
        add([handler = std::move(handler)](const Message& message) {
            if (const auto* event = message.get_if<Event>()) handler(*event);
        });
    }
    // Runs `handler` for every accepted message.
    void on_every(Handler handler) { add(std::move(handler)); }
    // Replaces the gate; without one every message is accepted.
    void set_gate(Gate gate);
    // Runs `handler` each time the connection is up again after it was lost: what came meanwhile never
    // arrives on it. On the connection's task; must return quickly.
    void on_reconnected(std::function<void()> handler);

    // Runs `handler` at each change of where the connection stands (see core::realtime::LinkState). On
    // the connection's task; must return quickly.
    void on_link(std::function<void(core::realtime::LinkState)> handler);
    // Where the connection stood at its last report; `connecting` before the first.
    core::realtime::LinkState link() const;

    void dispatch(const Message& message) const;
    void reconnected() const;
    void link_changed(core::realtime::LinkState state);

private:
    void add(Handler handler);

    mutable std::mutex m_mutex;
    // Replaced whole on each change, so a dispatch runs its handlers without the lock.
    std::shared_ptr<const std::vector<Handler>> m_handlers = std::make_shared<std::vector<Handler>>();
    std::shared_ptr<const std::vector<std::function<void()>>> m_reconnected =
        std::make_shared<std::vector<std::function<void()>>>();
    std::shared_ptr<const Gate> m_gate;
    std::shared_ptr<const std::vector<std::function<void(core::realtime::LinkState)>>> m_link_handlers =
        std::make_shared<std::vector<std::function<void(core::realtime::LinkState)>>>();
    core::realtime::LinkState m_link = core::realtime::LinkState::connecting;
};

class Session {
public:
    Session(SessionAccount account, SessionClients clients);
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    // The API base without any trailing "/".
    const std::string& api_url() const { return m_api_url; }
    // A saved account can come back without its token (the vault lost it): signed in, but no request
    // of a session route can be made.
    bool has_token() const { return !m_token.empty(); }
    const std::string& user_id() const { return m_user_id; }

    // Requests at the session's API base through one of the start-up clients, for the routes that send
    // no token.
    api::ApiClient api(api::HttpClient client) const;

    // The start-up clients bound to the session's token: what the request functions of the session routes
    // take, so the token goes from here to the request and nowhere else. Their requests end at the scope's
    // stop: once the account has left, a request is not sent (it fails as cancelled, and the log says so)
    // and one on its way is cut off, however late the task that sends it started.
    api::SessionApiClient main_client() const { return client(m_clients.main); }
    api::SessionApiClient account_client() const { return client(m_clients.account); }
    api::SessionApiClient social_client() const { return client(m_clients.social); }
    api::SessionApiClient short_client() const { return client(m_clients.short_limit); }
    api::SessionApiClient client(const api::HttpClient& client) const;
    // The same, going out after the account has left: only for what must be sent for the session once it
    // ended (its logout, a game's saves and play time when the game ends after a switch).
    api::SessionApiClient client_after_end(api::HttpClient client) const;

    // The subscriptions to this session's realtime messages; subscribe before connect_realtime.
    RealtimeEvents& events() const { return *m_events; }
    // The same, without keeping the session: for the connection's own reports.
    std::weak_ptr<RealtimeEvents> events_handle() const { return m_events; }

    // How a realtime connection is opened: the API base, the token, the handler of its messages and
    // what to call when it is up again after it was lost.
    using Connect = std::function<core::realtime::RealtimeConnectionPtr(
        std::string_view api_url, const api::SessionToken& token, core::realtime::RealtimeEventHandler handler,
        std::function<void()> reconnected)>;
    // Opens the session's realtime connection, whose messages go to events(); once, before the session
    // is shared.
    void connect_realtime(const Connect& connect);
    // The connection while the session lasts; none once it ended or when it has none.
    core::realtime::RealtimeConnectionPtr realtime() const;

    // What belongs to this account, and the one place to ask whether it is still the signed-in one
    // (scope().live()): ended when the session is replaced or signed out, on the UI thread before the
    // next session is announced.
    AccountScope& scope() const { return *m_scope; }
    // The scope without keeping the session, for what must not hold the account alive.
    std::weak_ptr<AccountScope> scope_handle() const { return m_scope; }

private:
    friend class SessionSource;
    // Marks the session ended and hands back its connection, which the caller lets go outside its
    // locks; the token stays for requests already on their way.
    core::realtime::RealtimeConnectionPtr end() const;
    // Set by the source under its lock, so a scope asked once a swap is done answers what the source holds.
    // False for a session that has ended: it is never current again.
    bool make_current() const;

    std::string m_api_url;
    api::SessionToken m_token;
    std::string m_user_id;
    SessionClients m_clients;
    std::shared_ptr<RealtimeEvents> m_events = std::make_shared<RealtimeEvents>();
    std::shared_ptr<AccountScope> m_scope = std::make_shared<AccountScope>();
    struct Live {
        core::realtime::RealtimeConnectionPtr connection;
        bool ended = false;
    };
    mutable core::state::Locked<Live> m_live;
};

// The current session, which handlers reach; safe from any thread. At each change the previous
// session's scope ends first (what the account opened goes with it), then the change is announced to
// the listeners: the machine-wide ones (menus, the pages made afresh) and what loads for the next one.
// That order holds for every change: where the UI runs, both happen on the UI thread, so a change
// made on another thread (a later 401, a sign-in task) is ended and announced there, in the order the
// changes were made, and a change overtaken by a later one before it was announced is not announced.
class SessionSource : public std::enable_shared_from_this<SessionSource> {
public:
    // Called after each change with the new current session, or none after a sign-out; on the UI thread
    // (on the changing thread where no UI runs), in the order the listeners came. A listener must return
    // at once.
    using Listener = std::function<void(const std::shared_ptr<const Session>& current)>;

    using Subscription = core::state::Subscription;

    SessionSource() = default;
    // Also keeps `realtime` holding the current session's connection, for the code that reads it there.
    explicit SessionSource(core::state::SharedSlot<core::realtime::RealtimeConnectionPtr> realtime);
    SessionSource(const SessionSource&) = delete;
    SessionSource& operator=(const SessionSource&) = delete;

    // The signed-in session, or none. What it is asked about later is asked of its scope.
    std::shared_ptr<const Session> current() const;

    // `session` becomes the current one; the previous one ends (its connection closes). A session that
    // has ended is refused (false): its scope stays ended, so it cannot be an account's again.
    bool replace(std::shared_ptr<const Session> session);
    // Signs out: the current session ends and none follows.
    void clear();
    // Ends `session` when it is still the current one; true when it was.
    bool clear_if_current(const Session* session);

    // Subscribes `listener` to every change from now on.
    [[nodiscard]] Subscription on_change(Listener listener) const;
    // Subscribes `listener` to the end of every session's scope from now on, with the session that
    // ended: right after its own end jobs, before the change is announced; on the UI thread (where no UI
    // runs, on the changing thread).
    [[nodiscard]] Subscription on_scope_end(Listener listener) const;

private:
    using ListenerList = core::state::Listeners<const std::shared_ptr<const Session>&>;
    // The changes made and not yet ended and announced, shared with what finishes them on the UI thread.
    struct Changes {
        std::mutex mutex;
        std::vector<std::shared_ptr<const Session>> ending;
        std::uint64_t made = 0;
    };

    // Makes `next` current (when `only_if` is given, only while it is the current one); false when not.
    bool swap_current(std::shared_ptr<const Session> next, const Session* only_if);
    // Ends the scopes of every change made so far, then announces change number `change` unless a later
    // one was made meanwhile (it announces itself).
    static void finish_change(const std::shared_ptr<Changes>& changes, const ListenerList& ended,
                              const ListenerList& listeners, const std::shared_ptr<const Session>& current,
                              std::uint64_t change);

    mutable std::mutex m_mutex;
    std::shared_ptr<const Session> m_current;
    core::state::SharedSlot<core::realtime::RealtimeConnectionPtr> m_realtime;
    std::shared_ptr<Changes> m_changes = std::make_shared<Changes>();
    std::shared_ptr<ListenerList> m_listeners = ListenerList::make();
    std::shared_ptr<ListenerList> m_scope_ends = ListenerList::make();
};

}  // namespace halvenport::app
