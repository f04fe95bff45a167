/*
 * Keeps ownership running one way: a factory owns the agents it made, each agent shares the
 * network, and the network and paired agents point back through weak pointers, so no cycle keeps
 * them alive. The behaviour is copied from the factory into each agent at creation. Agents,
 * factories and the network each guard their changing state with a mutex of their own.
 */
#pragma once

// An in-memory ICE agent for tests: two agents made by factories on one FakeIceNetwork connect to each
// other when both dial or accept with the other's credentials; datagrams then travel between them
// through queues. Each agent records what the session asked of it.

#include "core/p2p/async_queue.hpp"
#include "core/p2p/ice_agent.hpp"

#include <chrono>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace halvenport::testing {

namespace p2p = core::p2p;

class FakeIceAgent;

struct FakeIceNetwork {
    // Guards both by_ufrag and next. create() takes it while holding the factory's mutex, so code
    // holding this one must not go on to lock a factory.
    std::mutex mutex;
    std::map<std::string, std::weak_ptr<FakeIceAgent>> by_ufrag;
    // Raised before use, so the first agent is ufrag1.
    int next = 0;
};

struct FakeIceBehaviour {
    // Emitted by gather(), then the end of gathering.
    std::vector<p2p::Candidate> local_candidates = {
        {"1", 1, "udp", 16777215, "127.0.0.1", 50000, p2p::CandidateType::relay, "127.0.0.1", 40000}};
    // with_peer needs the other side to dial back, at_once succeeds with no peer behind the
    // connection, never goes straight to waiting without looking for a peer, and fail returns an
    // error without waiting.
    enum class Connect { with_peer, at_once, never, fail } connect = Connect::with_peer;
    bool report_selected_pair = true;
    bool fail_create = false;
    bool fail_gather = false;
};

// Has to be owned by a shared_ptr, as create() makes it: connect() gives the peer
// weak_from_this(), which would otherwise be empty, and the peer's datagrams would be dropped.
class FakeIceAgent final : public p2p::IceAgent, public std::enable_shared_from_this<FakeIceAgent> {
public:
    FakeIceAgent(std::shared_ptr<FakeIceNetwork> network, p2p::AgentConfig config, FakeIceBehaviour behaviour,
                 std::string ufrag);

    void set_handlers(p2p::AgentHandlers handlers) override;
    std::pair<std::string, std::string> local_credentials() override;
    std::expected<void, std::string> gather() override;
    std::expected<void, std::string> add_remote_candidate(const p2p::Candidate& candidate) override;
    p2p::asio::awaitable<std::expected<p2p::IceConnectionPtr, p2p::ConnectFailure>> connect(
        std::string remote_ufrag, std::string remote_pwd, std::chrono::steady_clock::time_point deadline) override;
    std::optional<std::pair<p2p::Candidate, p2p::Candidate>> selected_pair() override;
    p2p::asio::awaitable<std::expected<void, std::string>> close() override;

    // What the session did.
    const p2p::AgentConfig& config() const { return m_config; }
    std::vector<p2p::Candidate> remote_candidates();
    std::optional<std::chrono::steady_clock::time_point> connect_deadline();
    std::optional<std::string> dialled_ufrag();
    int close_count();
    bool gathered();

    // Datagrams for this agent's connection.
    std::shared_ptr<p2p::AsyncQueue<std::vector<std::uint8_t>>> inbox() const { return m_inbox; }

private:
    friend class FakeConnection;
    std::shared_ptr<FakeIceNetwork> m_network;
    p2p::AgentConfig m_config;
    FakeIceBehaviour m_behaviour;
    std::string m_ufrag;
    // Guards the fields from m_handlers to m_peer. Those above are set in the constructor and not
    // changed later, so they are read without it.
    std::mutex m_mutex;
    p2p::AgentHandlers m_handlers;
    std::vector<p2p::Candidate> m_remote;
    std::optional<std::chrono::steady_clock::time_point> m_deadline;
    std::optional<std::string> m_dialled;
    int m_closes = 0;
    bool m_gathered = false;
    std::weak_ptr<FakeIceAgent> m_peer;
    // Wakes a waiting connect(): an item means m_peer is set, closure means the agent was closed.
    std::shared_ptr<p2p::AsyncQueue<bool>> m_peer_ready = p2p::AsyncQueue<bool>::create();
    // Exists from construction, so datagrams that come before the first receive() are queued.
    std::shared_ptr<p2p::AsyncQueue<std::vector<std::uint8_t>>> m_inbox =
        p2p::AsyncQueue<std::vector<std::uint8_t>>::create();
};

class FakeIceFactory final : public p2p::IceAgentFactory {
public:
    explicit FakeIceFactory(std::shared_ptr<FakeIceNetwork> network = std::make_shared<FakeIceNetwork>(),
                            FakeIceBehaviour behaviour = {});
    p2p::asio::awaitable<std::expected<p2p::IceAgentPtr, std::string>> create(p2p::AgentConfig config) override;

    void set_behaviour(FakeIceBehaviour behaviour);
    std::vector<std::shared_ptr<FakeIceAgent>> agents();
    std::shared_ptr<FakeIceAgent> last_agent();

private:
    std::shared_ptr<FakeIceNetwork> m_network;
    std::mutex m_mutex;
    FakeIceBehaviour m_behaviour;
    // Strong references, so a test can still read an agent's records after the session has let go
    // of it.
    std::vector<std::shared_ptr<FakeIceAgent>> m_agents;
};

}  // namespace halvenport::testing
