#pragma once

// Negotiating the ICE session of one friend session: credentials, keys and candidates exchanged as
// signals, the connection within one deadline, and the watcher of the friend's later signals.

#include "api/request_error.hpp"
#include "core/p2p/async_queue.hpp"
#include "core/p2p/ice_agent.hpp"
#include "core/p2p/session_cipher.hpp"
#include "core/p2p/signal.hpp"

#include <boost/asio/awaitable.hpp>

#include <chrono>
#include <cstdint>
#include <expected>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace halvenport::core::p2p {

// A failure of a friend session: the sentence for the user, with the failure behind it as its cause.
using P2pError = api::RequestError;

// Sends one signal to the friend of a session; fire and forget, callable from any thread.
using SignalSink = std::shared_ptr<const std::function<void(const Signal&)>>;
// The friend's further signals of one session, in arrival order.
using SignalChannel = AsyncQueue<Signal>;
using SignalReceiver = std::shared_ptr<SignalChannel>;

struct JoinerRole {
    std::string game_id;
};
struct HostRole {
    Signal offer;
};
using NegotiationRole = std::variant<JoinerRole, HostRole>;

enum class PathKind : std::uint8_t { local_network = 0, direct = 1, relay = 2, unknown = 3 };
// "local network", "direct (peer-to-peer)", "relay (TURN)", "unknown"
std::string_view path_kind_name(PathKind kind);
PathKind classify_path(CandidateType local, CandidateType remote);

struct IceSession {
    std::string path;  // "<local> <-> <remote>", empty without a selected pair
    IceConnectionPtr connection;
    SharedCipher cipher;
    IceAgentPtr agent;
    PathKind path_kind = PathKind::unknown;
};

inline constexpr std::string_view kRelayUnavailable = "servidor de relay indisponível no momento; tente novamente";
inline constexpr std::string_view kIceStartFailed = "falha ao iniciar ICE";
inline constexpr std::string_view kFriendDidNotAnswer =
    "o amigo não respondeu (ele precisa estar hospedando, com o Halvenport atualizado e aberto)";
inline constexpr std::string_view kSessionEnded = "sessão encerrada";
inline constexpr std::string_view kExpectedOffer = "expected offer";
inline constexpr std::string_view kConnectTimedOut = "não foi possível conectar ao amigo (tempo esgotado)";
inline constexpr std::size_t kMaxCandidateText = 512;

// The first 8 bytes of a session id for log lines, or the whole id when it is shorter or the ninth byte
// continues a character.
std::string short_session_id(std::string_view session_id);

// Candidate counts behind their own lock.
struct SharedCounts {
    std::mutex mutex;
    CandidateCounts counts;
    CandidateCounts read() {
        std::lock_guard lock(mutex);
        return counts;
    }
};

// Admits one of the friend's candidates: at most 512 bytes, readable, and a relay when `relay_only`.
void add_remote_candidate(IceAgent& agent, std::string_view text, SharedCounts& remote_counts, bool relay_only);

asio::awaitable<std::expected<IceSession, P2pError>> establish_ice_session(IceAgentFactory& factory,
                                                                           std::vector<api::IceServer> ice_servers,
                                                                           std::chrono::milliseconds timeout,
                                                                           bool relay_only, std::string session_id,
                                                                           SignalSink signal_sink, NegotiationRole role,
                                                                           SignalReceiver friend_signals);

// Keeps listening to the friend once the keys are agreed: candidates go to the agent; a reject or bye
// closes it. Ends when the channel closes.
asio::awaitable<void> watch_session_signals(std::string short_id, SignalReceiver friend_signals, IceAgentPtr agent,
                                            std::shared_ptr<SharedCounts> remote_counts, bool relay_only);

}  // namespace halvenport::core::p2p
