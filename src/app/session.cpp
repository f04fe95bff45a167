#include "app/session.hpp"

#include "base/ui_post.hpp"

#include <QCoreApplication>
#include <QThread>

namespace halvenport::app {

void RealtimeEvents::add(Handler handler) {
    std::lock_guard lock(m_mutex);
    auto next = std::make_shared<std::vector<Handler>>(*m_handlers);
    next->push_back(std::move(handler));
    m_handlers = std::move(next);
}

void RealtimeEvents::set_gate(Gate gate) {
    std::lock_guard lock(m_mutex);
    m_gate = gate ? std::make_shared<const Gate>(std::move(gate)) : nullptr;
}

void RealtimeEvents::dispatch(const Message& message) const {
    std::shared_ptr<const std::vector<Handler>> handlers;
    std::shared_ptr<const Gate> gate;
    {
        std::lock_guard lock(m_mutex);
        handlers = m_handlers;
        gate = m_gate;
    }
    if (gate && !(*gate)(message)) return;
    for (const Handler& handler : *handlers) handler(message);
}

Session::Session(SessionAccount account, SessionClients clients)
    : m_api_url(std::move(account.api_url)),
      m_token(std::move(account.token)),
      m_user_id(std::move(account.user_id)),
      m_clients(std::move(clients)) {
    while (m_api_url.ends_with('/')) m_api_url.pop_back();
}

api::ApiClient Session::api(api::HttpClient client) const {
    return api::ApiClient{m_api_url, std::move(client)};
}

api::SessionApiClient Session::client(const api::HttpClient& client) const {
    return client_after_end(client.ending_at(m_scope->stop_token()));
}

api::SessionApiClient Session::client_after_end(api::HttpClient client) const {
    return api::SessionApiClient{api(std::move(client)), m_token};
}

void RealtimeEvents::on_reconnected(std::function<void()> handler) {
    std::lock_guard lock(m_mutex);
    auto next = std::make_shared<std::vector<std::function<void()>>>(*m_reconnected);
    next->push_back(std::move(handler));
    m_reconnected = std::move(next);
}

void RealtimeEvents::reconnected() const {
    std::shared_ptr<const std::vector<std::function<void()>>> handlers;
    {
        std::lock_guard lock(m_mutex);
        handlers = m_reconnected;
    }
    for (const auto& handler : *handlers) handler();
}

void RealtimeEvents::on_link(std::function<void(core::realtime::LinkState)> handler) {
    std::lock_guard lock(m_mutex);
    auto next = std::make_shared<std::vector<std::function<void(core::realtime::LinkState)>>>(*m_link_handlers);
    next->push_back(std::move(handler));
    m_link_handlers = std::move(next);
}

core::realtime::LinkState RealtimeEvents::link() const {
    std::lock_guard lock(m_mutex);
    return m_link;
}

void RealtimeEvents::link_changed(core::realtime::LinkState state) {
    std::shared_ptr<const std::vector<std::function<void(core::realtime::LinkState)>>> handlers;
    {
        std::lock_guard lock(m_mutex);
        m_link = state;
        handlers = m_link_handlers;
    }
    for (const auto& handler : *handlers) handler(state);
}

void Session::connect_realtime(const Connect& connect) {
    if (!connect) return;
    // The connection's handler holds the subscriptions, not the session: a session that ended must not
    // be kept alive by its own connection.
    const std::weak_ptr<const RealtimeEvents> events = m_events;
    auto connection = connect(
        m_api_url, m_token,
        [events](const core::realtime::WsServerNotification& message) {
            if (const auto held = events.lock()) held->dispatch(message);
        },
        [events] {
            if (const auto held = events.lock()) held->reconnected();
        });
    m_live.with([&](Live& live) {
        if (!live.ended) std::swap(live.connection, connection);
    });
    // What was swapped out (none, or the connection of a session that ended meanwhile) goes here,
    // outside the lock.
}

core::realtime::RealtimeConnectionPtr Session::realtime() const {
    return m_live.with([](const Live& live) { return live.connection; });
}

bool Session::make_current() const {
    const bool ended = m_live.with([](const Live& live) { return live.ended; });
    if (!ended) m_scope->open();
    return !ended;
}

core::realtime::RealtimeConnectionPtr Session::end() const {
    m_scope->close();
    return m_live.with([](Live& live) {
        live.ended = true;
        return std::exchange(live.connection, nullptr);
    });
}

namespace {

// Where the UI runs, the scope's windows and jobs are its, and the listeners hear the change after the
// scope has ended: off the UI thread both are posted. Without an event loop (a test of the source alone)
// they happen at once.
bool may_end_here() {
    const QCoreApplication* app = QCoreApplication::instance();
    return app == nullptr || QThread::currentThread() == app->thread();
}

}  // namespace

void SessionSource::finish_change(const std::shared_ptr<Changes>& changes, const ListenerList& ended,
                                  const ListenerList& listeners, const std::shared_ptr<const Session>& current,
                                  std::uint64_t change) {
    std::vector<std::shared_ptr<const Session>> ending;
    bool latest = false;
    {
        std::lock_guard lock(changes->mutex);
        ending = std::exchange(changes->ending, {});
        latest = changes->made == change;
    }
    // An earlier change posted from another thread ends here too, so no scope outlives the announcement
    // of a later change.
    for (const auto& previous : ending) {
        previous->scope().end();
        ended.notify(previous);
    }
    if (latest) listeners.notify(current);
}

SessionSource::SessionSource(core::state::SharedSlot<core::realtime::RealtimeConnectionPtr> realtime)
    : m_realtime(std::move(realtime)) {}

std::shared_ptr<const Session> SessionSource::current() const {
    std::lock_guard lock(m_mutex);
    return m_current;
}

bool SessionSource::swap_current(std::shared_ptr<const Session> next, const Session* only_if) {
    std::shared_ptr<const Session> announced;
    std::uint64_t change = 0;
    core::realtime::RealtimeConnectionPtr dropped;
    core::realtime::RealtimeConnectionPtr moved_out;
    {
        std::lock_guard lock(m_mutex);
        if (only_if != nullptr && m_current.get() != only_if) return false;
        if (m_current == next) return true;
        // Under the source's lock, so a scope asked about either session once the swap is done answers
        // what the source holds.
        if (next && !next->make_current()) return false;
        std::shared_ptr<const Session> previous = std::exchange(m_current, std::move(next));
        announced = m_current;
        if (previous) dropped = previous->end();
        {
            std::lock_guard changes(m_changes->mutex);
            if (previous) m_changes->ending.push_back(std::move(previous));
            change = ++m_changes->made;
        }
        if (m_realtime) {
            // Under the source's lock, so the slot never holds another connection than the current session's.
            core::realtime::RealtimeConnectionPtr connection = m_current ? m_current->realtime() : nullptr;
            moved_out = m_realtime->with([&](std::optional<core::realtime::RealtimeConnectionPtr>& slot) {
                core::realtime::RealtimeConnectionPtr old = slot ? std::move(*slot) : nullptr;
                if (connection)
                    slot = std::move(connection);
                else
                    slot.reset();
                return old;
            });
        }
    }
    // The previous connection is released here, outside the lock: the last handle ends it.
    dropped.reset();
    moved_out.reset();
    if (may_end_here()) {
        finish_change(m_changes, *m_scope_ends, *m_listeners, announced, change);
        return true;
    }
    base::post_to_ui([changes = m_changes, ended = m_scope_ends, listeners = m_listeners,
                      announced = std::move(announced),
                      change] { finish_change(changes, *ended, *listeners, announced, change); });
    return true;
}

bool SessionSource::replace(std::shared_ptr<const Session> session) {
    return swap_current(std::move(session), nullptr);
}

void SessionSource::clear() {
    (void)swap_current(nullptr, nullptr);
}

bool SessionSource::clear_if_current(const Session* session) {
    if (session == nullptr) return false;
    return swap_current(nullptr, session);
}

SessionSource::Subscription SessionSource::on_change(Listener listener) const {
    return m_listeners->add(std::move(listener));
}

SessionSource::Subscription SessionSource::on_scope_end(Listener listener) const {
    return m_scope_ends->add(std::move(listener));
}

}  // namespace halvenport::app
