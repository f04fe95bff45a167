#include "core/p2p/friend_session.hpp"

#include "base/runtime.hpp"

#include <boost/asio/as_tuple.hpp>
#include <boost/asio/bind_cancellation_slot.hpp>
#include <boost/asio/cancellation_signal.hpp>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/strand.hpp>
#include <boost/asio/this_coro.hpp>

#include <mutex>
#include <vector>

namespace halvenport::core::p2p {

namespace {

using Clock = std::chrono::steady_clock;
using udp = asio::ip::udp;
constexpr auto use_tuple = asio::as_tuple(asio::use_awaitable);

// What the session and its two pumps share. Both pumps run on one strand, so the socket is never used
// by two threads at once and aborting a pump is ordered with its own steps.
struct SessionState {
    SessionState(asio::any_io_executor executor, udp::socket socket_in, IceSession session_in,
                 std::optional<udp::endpoint> address)
        : strand(asio::make_strand(executor)),
          socket(std::move(socket_in)),
          session(std::move(session_in)),
          game_address(address),
          address_given(address.has_value()) {}

    std::uint64_t elapsed_ms() const {
        return static_cast<std::uint64_t>(
            std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count());
    }
    void touch() { last_activity.store(elapsed_ms(), std::memory_order_relaxed); }

    asio::strand<asio::any_io_executor> strand;
    udp::socket socket;
    IceSession session;
    std::mutex address_mutex;
    std::optional<udp::endpoint> game_address;
    const bool address_given;
    const Clock::time_point start = Clock::now();
    std::atomic<std::uint64_t> last_activity{0};
    std::atomic<bool> friend_pump_done{false};
    std::atomic<bool> local_pump_done{false};
    asio::cancellation_signal friend_pump_abort;
    asio::cancellation_signal local_pump_abort;
};

asio::awaitable<void> pump_local_to_friend(std::shared_ptr<SessionState> state) {
    std::vector<std::uint8_t> buffer(kLocalReceiveBuffer, 0);
    udp::endpoint sender;
    for (;;) {
        auto [error, size] = co_await state->socket.async_receive_from(asio::buffer(buffer), sender, use_tuple);
        if (error) co_return;
        // A datagram larger than the buffer arrives cut to 1401 bytes and goes the same way.
        if (size > kMaxGamePayload) continue;
        {
            std::lock_guard lock(state->address_mutex);
            if (!state->game_address && !state->address_given) {
                state->game_address = sender;
            } else if (state->game_address && *state->game_address != sender) {
                continue;
            }
        }
        state->touch();
        auto sealed = state->session.cipher->seal(std::span(buffer.data(), size));
        if (!sealed) co_return;  // the counter is used up: end rather than repeat a nonce
        auto sent = co_await state->session.connection->send(*sealed);
        if (!sent) co_return;
    }
}

asio::awaitable<void> pump_friend_to_local(std::shared_ptr<SessionState> state) {
    std::vector<std::uint8_t> buffer(kTunnelReceiveBuffer, 0);
    for (;;) {
        auto received = co_await state->session.connection->receive(buffer);
        if (!received) co_return;
        auto payload = state->session.cipher->open(std::span(buffer.data(), *received));
        if (!payload) continue;
        state->touch();
        std::optional<udp::endpoint> address;
        {
            std::lock_guard lock(state->address_mutex);
            address = state->game_address;
        }
        if (!address) continue;
        // Waits while the socket cannot take the datagram; a failed send (the game's port closed) is
        // not the session's end.
        (void)co_await state->socket.async_send_to(asio::buffer(*payload), *address, use_tuple);
    }
}

}  // namespace

asio::awaitable<void> run_friend_session(udp::socket socket, IceSession session, std::chrono::milliseconds idle_limit,
                                         std::optional<udp::endpoint> game_address, StopFlag stop_flag) {
    auto executor = co_await asio::this_coro::executor;
    auto state = std::make_shared<SessionState>(executor, std::move(socket), std::move(session), game_address);

    asio::co_spawn(state->strand, pump_friend_to_local(state),
                   asio::bind_cancellation_slot(state->friend_pump_abort.slot(),
                                                [state](std::exception_ptr) { state->friend_pump_done.store(true); }));
    asio::co_spawn(state->strand, pump_local_to_friend(state),
                   asio::bind_cancellation_slot(state->local_pump_abort.slot(),
                                                [state](std::exception_ptr) { state->local_pump_done.store(true); }));
    state->touch();

    const auto limit_ms = static_cast<std::uint64_t>(idle_limit.count());
    asio::steady_timer timer(executor);
    for (;;) {
        timer.expires_after(kSupervisorPeriod);
        (void)co_await timer.async_wait(use_tuple);
        if (stop_flag && stop_flag->load()) break;
        const std::uint64_t now = state->elapsed_ms();
        const std::uint64_t last = state->last_activity.load(std::memory_order_relaxed);
        if (now > last && now - last > limit_ms) break;
        if (state->friend_pump_done.load() || state->local_pump_done.load()) break;
    }

    // The abort runs on the pumps' strand, where their cancellation slots live.
    asio::post(state->strand, [state] {
        if (!state->friend_pump_done.load()) state->friend_pump_abort.emit(asio::cancellation_type::terminal);
        if (!state->local_pump_done.load()) state->local_pump_abort.emit(asio::cancellation_type::terminal);
    });
    (void)co_await state->session.agent->close();
}

}  // namespace halvenport::core::p2p
