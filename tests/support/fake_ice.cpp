/*
 * Pairs agents through a shared table of ufrags and moves datagrams by pushing copies into the
 * other agent's inbox, with no sockets. A factory numbers and registers each agent; the connection
 * a successful dial returns reads its own agent's inbox and writes to the peer's. Closing an agent
 * closes its two queues, which ends its connection's traffic and any dial still waiting. No lock
 * is held across a co_await, since a coroutine may resume on another thread than the one that
 * locked.
 */
#include "fake_ice.hpp"

namespace halvenport::testing {

using Bytes = std::vector<std::uint8_t>;

class FakeConnection final : public p2p::IceConnection {
public:
    FakeConnection(std::shared_ptr<p2p::AsyncQueue<Bytes>> inbox, std::weak_ptr<FakeIceAgent> peer)
        : m_inbox(std::move(inbox)), m_peer(std::move(peer)) {}

    p2p::asio::awaitable<std::expected<std::size_t, std::string>> send(
        std::span<const std::uint8_t> datagram) override {
        // Only this side's closure is an error. With the peer gone, or none at all as after
        // at_once, the datagram is dropped and its full size is still reported.
        if (m_inbox->closed()) co_return std::unexpected(std::string("agent closed"));
        if (auto peer = m_peer.lock()) peer->inbox()->push(Bytes(datagram.begin(), datagram.end()));
        co_return datagram.size();
    }

    p2p::asio::awaitable<std::expected<std::size_t, std::string>> receive(std::span<std::uint8_t> buffer) override {
        auto popped = co_await m_inbox->pop();
        if (popped.status != p2p::PopStatus::item) co_return std::unexpected(std::string("agent closed"));
        // A datagram longer than the buffer loses its tail: 1500 bytes read into 1200 give 1200,
        // and the next call takes the next datagram.
        const std::size_t size = std::min(buffer.size(), popped.item->size());
        std::copy_n(popped.item->begin(), size, buffer.begin());
        co_return size;
    }

private:
    std::shared_ptr<p2p::AsyncQueue<Bytes>> m_inbox;
    std::weak_ptr<FakeIceAgent> m_peer;
};

FakeIceAgent::FakeIceAgent(std::shared_ptr<FakeIceNetwork> network, p2p::AgentConfig config, FakeIceBehaviour behaviour,
                           std::string ufrag)
    : m_network(std::move(network)),
      m_config(std::move(config)),
      m_behaviour(std::move(behaviour)),
      m_ufrag(std::move(ufrag)) {}

void FakeIceAgent::set_handlers(p2p::AgentHandlers handlers) {
    std::lock_guard lock(m_mutex);
    m_handlers = std::move(handlers);
}

std::pair<std::string, std::string> FakeIceAgent::local_credentials() {
    // For ufrag1 the password is pwd-ufrag1. connect() ignores the password it is given, so a
    // wrong one goes unnoticed.
    return {m_ufrag, "pwd-" + m_ufrag};
}

std::expected<void, std::string> FakeIceAgent::gather() {
    if (m_behaviour.fail_gather) return std::unexpected(std::string("gathering refused"));
    p2p::AgentHandlers handlers;
    {
        std::lock_guard lock(m_mutex);
        m_gathered = true;
        // Copied so that the calls below run without m_mutex, which is not recursive: a handler
        // may call back into this agent. They are called unchecked, so set_handlers() has to come
        // first.
        handlers = m_handlers;
    }
    for (const auto& candidate : m_behaviour.local_candidates) handlers.on_local_candidate(candidate);
    handlers.on_local_candidate(std::nullopt);
    return {};
}

std::expected<void, std::string> FakeIceAgent::add_remote_candidate(const p2p::Candidate& candidate) {
    std::lock_guard lock(m_mutex);
    m_remote.push_back(candidate);
    return {};
}

p2p::asio::awaitable<std::expected<p2p::IceConnectionPtr, p2p::ConnectFailure>> FakeIceAgent::connect(
    std::string remote_ufrag, std::string, std::chrono::steady_clock::time_point deadline) {
    {
        std::lock_guard lock(m_mutex);
        // Recorded ahead of the switch, so a dial that fails is visible to tests too. m_dialled
        // must also be set before the peer's is read: when both sides dial at once, at least one
        // then sees the other's, and they cannot both be left waiting.
        m_deadline = deadline;
        m_dialled = remote_ufrag;
    }
    switch (m_behaviour.connect) {
        case FakeIceBehaviour::Connect::fail:
            co_return std::unexpected(p2p::ConnectFailure{false, "fake connectivity checks failed"});
        case FakeIceBehaviour::Connect::at_once:
            co_return std::make_shared<FakeConnection>(m_inbox, std::weak_ptr<FakeIceAgent>());
        case FakeIceBehaviour::Connect::never:
        case FakeIceBehaviour::Connect::with_peer:
            break;
    }
    if (m_behaviour.connect == FakeIceBehaviour::Connect::with_peer) {
        std::shared_ptr<FakeIceAgent> peer;
        {
            std::lock_guard lock(m_network->mutex);
            // An unknown ufrag gets an empty entry, whose lock() gives null, and the dial goes on
            // to the wait below.
            peer = m_network->by_ufrag[remote_ufrag].lock();
        }
        if (peer) {
            std::optional<std::string> peer_dialled;
            {
                // Say ufrag1 dials ufrag2 first: it finds nothing dialled there and waits. When
                // ufrag2 dials ufrag1, it reads its own name here and completes the pair. The two
                // agents' mutexes are taken in turn, never together, so crossing dials cannot
                // deadlock.
                std::lock_guard lock(peer->m_mutex);
                peer_dialled = peer->m_dialled;
            }
            // Whoever dials second completes the pair for both.
            if (peer_dialled == m_ufrag) {
                {
                    std::lock_guard lock(m_mutex);
                    m_peer = peer;
                }
                {
                    std::lock_guard lock(peer->m_mutex);
                    peer->m_peer = weak_from_this();
                }
                // Comes after m_peer is set, because the waiting side reads m_peer as soon as it
                // wakes.
                peer->m_peer_ready->push(true);
                co_return std::make_shared<FakeConnection>(m_inbox, peer);
            }
        }
    }
    // A passed deadline gives a failure whose first field is true; a close() during the wait gives
    // false and "agent closed".
    auto ready = co_await m_peer_ready->pop(deadline);
    if (ready.status == p2p::PopStatus::timed_out) co_return std::unexpected(p2p::ConnectFailure{true, ""});
    if (ready.status != p2p::PopStatus::item) co_return std::unexpected(p2p::ConnectFailure{false, "agent closed"});
    std::weak_ptr<FakeIceAgent> peer;
    {
        std::lock_guard lock(m_mutex);
        peer = m_peer;
    }
    co_return std::make_shared<FakeConnection>(m_inbox, peer);
}

std::optional<std::pair<p2p::Candidate, p2p::Candidate>> FakeIceAgent::selected_pair() {
    if (!m_behaviour.report_selected_pair || m_behaviour.local_candidates.empty()) return std::nullopt;
    std::lock_guard lock(m_mutex);
    // Does not depend on connect() having succeeded. Without a remote candidate, the first local
    // one fills both places.
    p2p::Candidate remote = m_remote.empty() ? m_behaviour.local_candidates.front() : m_remote.front();
    return std::pair{m_behaviour.local_candidates.front(), remote};
}

p2p::asio::awaitable<std::expected<void, std::string>> FakeIceAgent::close() {
    {
        std::lock_guard lock(m_mutex);
        // Repeated calls count too, so a test can tell one close from two.
        ++m_closes;
    }
    m_inbox->close();
    m_peer_ready->close();
    co_return std::expected<void, std::string>{};
}

std::vector<p2p::Candidate> FakeIceAgent::remote_candidates() {
    std::lock_guard lock(m_mutex);
    return m_remote;
}

std::optional<std::chrono::steady_clock::time_point> FakeIceAgent::connect_deadline() {
    std::lock_guard lock(m_mutex);
    return m_deadline;
}

std::optional<std::string> FakeIceAgent::dialled_ufrag() {
    std::lock_guard lock(m_mutex);
    return m_dialled;
}

int FakeIceAgent::close_count() {
    std::lock_guard lock(m_mutex);
    return m_closes;
}

bool FakeIceAgent::gathered() {
    std::lock_guard lock(m_mutex);
    return m_gathered;
}

FakeIceFactory::FakeIceFactory(std::shared_ptr<FakeIceNetwork> network, FakeIceBehaviour behaviour)
    : m_network(std::move(network)), m_behaviour(std::move(behaviour)) {}

p2p::asio::awaitable<std::expected<p2p::IceAgentPtr, std::string>> FakeIceFactory::create(p2p::AgentConfig config) {
    std::shared_ptr<FakeIceAgent> agent;
    {
        std::lock_guard lock(m_mutex);
        if (m_behaviour.fail_create) co_return std::unexpected(std::string("no agent today"));
        std::lock_guard network_lock(m_network->mutex);
        // Raised under the network's lock, so factories sharing a network never give out the same
        // ufrag.
        const std::string ufrag = "ufrag" + std::to_string(++m_network->next);
        agent = std::make_shared<FakeIceAgent>(m_network, std::move(config), m_behaviour, ufrag);
        m_network->by_ufrag[ufrag] = agent;
        m_agents.push_back(agent);
    }
    co_return agent;
}

void FakeIceFactory::set_behaviour(FakeIceBehaviour behaviour) {
    std::lock_guard lock(m_mutex);
    // Agents keep the copy they were created with, so this affects only those made later.
    m_behaviour = std::move(behaviour);
}

std::vector<std::shared_ptr<FakeIceAgent>> FakeIceFactory::agents() {
    std::lock_guard lock(m_mutex);
    return m_agents;
}

std::shared_ptr<FakeIceAgent> FakeIceFactory::last_agent() {
    std::lock_guard lock(m_mutex);
    return m_agents.empty() ? nullptr : m_agents.back();
}

}  // namespace halvenport::testing
