#include "app/session.hpp"

namespace halvenport {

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
      m_token(account.token),
      m_token_text(std::move(account.token)),
      m_user_id(std::move(account.user_id)),
      m_clients(std::move(clients)) {
    while (m_api_url.ends_with('/')) m_api_url.pop_back();
}

api::ApiClient Session::api(api::HttpClient client) const {
    return api::ApiClient{m_api_url, std::move(client)};
}

void Session::connect_realtime(const Connect& connect) {
    if (!connect) return;
    // The connection's handler holds the subscriptions, not the session: a session that ended must not
    // be kept alive by its own connection.
    auto connection =
        connect(m_api_url, m_token_text,
                [events = std::weak_ptr<const RealtimeEvents>(m_events)](const core::WsServerNotification& message) {
                    if (const auto held = events.lock()) held->dispatch(message);
                });
    m_live.with([&](Live& live) {
        if (!live.ended) std::swap(live.connection, connection);
    });
    // What was swapped out (none, or the connection of a session that ended meanwhile) goes here,
    // outside the lock.
}

core::RealtimeConnectionPtr Session::realtime() const {
    return m_live.with([](const Live& live) { return live.connection; });
}

bool Session::ended() const {
    return m_live.with([](const Live& live) { return live.ended; });
}

void Session::end() const {
    core::RealtimeConnectionPtr closing = m_live.with([](Live& live) {
        live.ended = true;
        return std::exchange(live.connection, nullptr);
    });
    // Released here, outside the lock: the last handle ends the connection.
}

SessionSource::SessionSource(core::SharedSlot<core::RealtimeConnectionPtr> realtime)
    : m_realtime(std::move(realtime)) {}

std::shared_ptr<const Session> SessionSource::current() const {
    std::lock_guard lock(m_mutex);
    return m_current;
}

bool SessionSource::is_current(const Session* session) const {
    if (session == nullptr) return false;
    std::lock_guard lock(m_mutex);
    return m_current.get() == session;
}

bool SessionSource::swap_current(std::shared_ptr<const Session> next, const Session* only_if) {
    std::shared_ptr<const Session> previous;
    core::RealtimeConnectionPtr dropped;
    {
        std::lock_guard lock(m_mutex);
        if (only_if != nullptr && m_current.get() != only_if) return false;
        if (m_current == next) return true;
        previous = std::exchange(m_current, std::move(next));
        if (m_realtime) {
            // Under the source's lock, so the slot never holds another connection than the current session's.
            core::RealtimeConnectionPtr connection = m_current ? m_current->realtime() : nullptr;
            dropped = m_realtime->with([&](std::optional<core::RealtimeConnectionPtr>& slot) {
                core::RealtimeConnectionPtr old = slot ? std::move(*slot) : nullptr;
                if (connection)
                    slot = std::move(connection);
                else
                    slot.reset();
                return old;
            });
        }
    }
    if (previous) previous->end();
    return true;
}

void SessionSource::replace(std::shared_ptr<const Session> session) {
    (void)swap_current(std::move(session), nullptr);
}

void SessionSource::clear() {
    (void)swap_current(nullptr, nullptr);
}

bool SessionSource::clear_if_current(const Session* session) {
    if (session == nullptr) return false;
    return swap_current(nullptr, session);
}

}  // namespace halvenport
