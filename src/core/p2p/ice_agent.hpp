#pragma once

// What a friend session needs of an ICE agent, and the texts it exchanges with the friend: candidate
// text and ICE server URLs.

#include "api/records/content.hpp"

#include <boost/asio/awaitable.hpp>

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace halvenport::core::p2p {

namespace asio = boost::asio;

enum class CandidateType : std::uint8_t { host, srflx, prflx, relay, unspecified };

// One ICE candidate as carried in a candidate signal: "foundation component udp priority address port
// typ type [raddr address rport port]".
struct Candidate {
    std::string foundation;
    std::uint32_t component = 1;
    std::string transport = "udp";
    std::uint32_t priority = 0;
    std::string address;
    std::uint16_t port = 0;
    CandidateType type = CandidateType::unspecified;
    std::optional<std::string> related_address;
    std::optional<std::uint16_t> related_port;
    bool operator==(const Candidate&) const = default;
};

std::string write_candidate(const Candidate& candidate);
std::expected<Candidate, std::string> parse_candidate(std::string_view text);
// "relay 203.0.113.7:3478"
std::string describe_candidate(const Candidate& candidate);
std::string_view candidate_type_name(CandidateType type);

// How a candidate counts: host, server- or peer-reflexive, relay; an unspecified one is not counted.
struct CandidateCounts {
    std::uint32_t host = 0;
    std::uint32_t srflx = 0;
    std::uint32_t relay = 0;
    void count(CandidateType type);
};

enum class IceState : std::uint8_t { New, Checking, Connected, Completed, Failed, Disconnected, Closed };
// "New", "Checking", ...
std::string_view ice_state_name(IceState state);

// An ICE server URL as the agent reads it.
struct IceUrl {
    enum class Scheme : std::uint8_t { stun, stuns, turn, turns };
    enum class Transport : std::uint8_t { udp, tcp };
    Scheme scheme = Scheme::stun;
    std::string host;
    std::uint16_t port = 3478;
    Transport transport = Transport::udp;
    std::string username;
    std::string password;
    bool operator==(const IceUrl&) const = default;
};

// stun:host[:port], stuns:, turn:[user:password@]host[:port][?transport=udp|tcp], turns:.
std::expected<IceUrl, std::string> parse_ice_url(std::string_view text);

// The agent URLs of the backend's ICE servers, in order: "turns:" and TCP URLs are skipped, unreadable
// ones logged and skipped; a server's user name and credential, when it has both, replace the URL's.
std::vector<IceUrl> build_ice_urls(const std::vector<api::IceServer>& servers);

struct AgentConfig {
    std::vector<IceUrl> urls;
    bool relay_only = true;
    bool controlling = false;  // the joiner dials, the host accepts
};

struct AgentHandlers {
    // Each gathered candidate, then once without one when gathering ends.
    std::function<void(const std::optional<Candidate>&)> on_local_candidate;
    std::function<void(IceState)> on_state_changed;
    std::function<void(const Candidate& local, const Candidate& remote)> on_selected_pair_changed;
};

// The datagram path over the selected pair.
class IceConnection {
public:
    virtual ~IceConnection() = default;
    // Sends one datagram; fails once the agent is closed.
    virtual asio::awaitable<std::expected<std::size_t, std::string>> send(std::span<const std::uint8_t> datagram) = 0;
    // Receives one datagram into `buffer` (cut to its size); fails once the agent is closed.
    virtual asio::awaitable<std::expected<std::size_t, std::string>> receive(std::span<std::uint8_t> buffer) = 0;
};
using IceConnectionPtr = std::shared_ptr<IceConnection>;

struct ConnectFailure {
    bool timed_out = false;
    std::string message;
};

class IceAgent {
public:
    virtual ~IceAgent() = default;
    // Before gathering; the handlers run on the agent's own thread.
    virtual void set_handlers(AgentHandlers handlers) = 0;
    // The local username fragment and password.
    virtual std::pair<std::string, std::string> local_credentials() = 0;
    virtual std::expected<void, std::string> gather() = 0;
    virtual std::expected<void, std::string> add_remote_candidate(const Candidate& candidate) = 0;
    // Dials (controlling) or accepts with the friend's credentials; waits until the path is ready, the
    // agent fails, or `deadline`.
    virtual asio::awaitable<std::expected<IceConnectionPtr, ConnectFailure>> connect(
        std::string remote_ufrag, std::string remote_pwd, std::chrono::steady_clock::time_point deadline) = 0;
    virtual std::optional<std::pair<Candidate, Candidate>> selected_pair() = 0;
    // Releases the agent's sockets and relay allocations; later receives on its connection fail.
    virtual asio::awaitable<std::expected<void, std::string>> close() = 0;
};
using IceAgentPtr = std::shared_ptr<IceAgent>;

// Makes the agents of new sessions.
class IceAgentFactory {
public:
    virtual ~IceAgentFactory() = default;
    virtual asio::awaitable<std::expected<IceAgentPtr, std::string>> create(AgentConfig config) = 0;
};
using IceAgentFactoryPtr = std::shared_ptr<IceAgentFactory>;

}  // namespace halvenport::core::p2p
