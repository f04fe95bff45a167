#pragma once

// The data path of a friend session: the local game's UDP datagrams sealed into the ICE connection, and
// the friend's opened and delivered to the game, until the owner stops it, the path falls silent, or a
// direction fails.

#include "core/p2p/ice_session.hpp"

#include <boost/asio/awaitable.hpp>
#include <boost/asio/ip/udp.hpp>

#include <atomic>
#include <chrono>
#include <cstddef>
#include <memory>
#include <optional>

namespace halvenport::core::p2p {

inline constexpr std::size_t kMaxGamePayload = 1400;
inline constexpr std::size_t kLocalReceiveBuffer = kMaxGamePayload + 1;
inline constexpr std::size_t kTunnelReceiveBuffer = 1488;
inline constexpr std::chrono::milliseconds kSupervisorPeriod{500};
inline constexpr std::chrono::seconds kSessionIdleLimit{60};

using StopFlag = std::shared_ptr<std::atomic<bool>>;

// Runs until `stop_flag` is raised, nothing passed either way for longer than `idle_limit`, or a pump
// ended; then closes the session's agent. The host passes its game's address; the joiner none, and the
// first local sender becomes the game.
asio::awaitable<void> run_friend_session(asio::ip::udp::socket socket, IceSession session,
                                         std::chrono::milliseconds idle_limit,
                                         std::optional<asio::ip::udp::endpoint> game_address, StopFlag stop_flag);

}  // namespace halvenport::core::p2p
