#pragma once

#include <boost/asio/any_completion_handler.hpp>
#include <boost/asio/any_io_executor.hpp>
#include <boost/asio/associated_cancellation_slot.hpp>
#include <boost/asio/associated_executor.hpp>
#include <boost/asio/async_result.hpp>
#include <boost/asio/awaitable.hpp>
#include <boost/asio/cancellation_type.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/use_awaitable.hpp>

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <limits>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>

namespace halvenport::core::p2p {

namespace asio = boost::asio;

enum class PopStatus { item, closed, timed_out, cancelled };

template <class T>
struct Popped {
    PopStatus status = PopStatus::closed;
    std::optional<T> item;
};

// A queue between threads and one consuming coroutine. Producers never wait: pushing into a full or
// closed queue drops the item. Closing lets the consumer take what is queued, then every pop reports
// the close. A pop may carry a deadline and honours per-operation cancellation.
template <class T>
class AsyncQueue : public std::enable_shared_from_this<AsyncQueue<T>> {
public:
    using Clock = std::chrono::steady_clock;

    static std::shared_ptr<AsyncQueue> create(std::size_t capacity = std::numeric_limits<std::size_t>::max()) {
        return std::shared_ptr<AsyncQueue>(new AsyncQueue(capacity));
    }

    // False when the item was dropped (closed or full).
    bool push(T item) {
        std::unique_lock lock(m_mutex);
        if (m_closed || m_items.size() >= m_capacity) return false;
        if (m_waiter) {
            Waiter waiter = std::move(*m_waiter);
            m_waiter.reset();
            lock.unlock();
            complete(std::move(waiter), {PopStatus::item, std::move(item)});
            return true;
        }
        m_items.push_back(std::move(item));
        return true;
    }

    void close() {
        std::unique_lock lock(m_mutex);
        if (m_closed) return;
        m_closed = true;
        if (!m_waiter) return;
        Waiter waiter = std::move(*m_waiter);
        m_waiter.reset();
        lock.unlock();
        complete(std::move(waiter), {PopStatus::closed, std::nullopt});
    }

    bool closed() const {
        std::lock_guard lock(m_mutex);
        return m_closed;
    }

    std::size_t size() const {
        std::lock_guard lock(m_mutex);
        return m_items.size();
    }

    // The next item; at most until `deadline` when one is given (a deadline in the past still takes an
    // item that is already queued).
    asio::awaitable<Popped<T>> pop(std::optional<Clock::time_point> deadline = std::nullopt) {
        return asio::async_initiate<decltype(asio::use_awaitable), void(Popped<T>)>(
            [self = this->shared_from_this(), deadline](auto handler) {
                self->start_pop(std::move(handler), deadline);
            },
            asio::use_awaitable);
    }

private:
    struct Waiter {
        asio::any_io_executor executor;  // the consumer's
        asio::any_completion_handler<void(Popped<T>)> handler;
        asio::cancellation_slot slot;
        std::uint64_t id = 0;
        std::shared_ptr<asio::steady_timer> timer;  // the deadline's, when the pop has one
    };

    explicit AsyncQueue(std::size_t capacity) : m_capacity(capacity) {}

    template <class Handler>
    void start_pop(Handler handler, std::optional<Clock::time_point> deadline) {
        // Once the waiter is published, a push on another thread may complete it and end the consumer,
        // and with it the initiation that holds this queue, before this function returns.
        const std::shared_ptr<AsyncQueue> keep_alive = this->shared_from_this();
        const std::weak_ptr<AsyncQueue> weak = keep_alive;
        asio::any_io_executor executor = asio::get_associated_executor(handler);
        std::unique_lock lock(m_mutex);
        if (!m_items.empty()) {
            Popped<T> popped{PopStatus::item, std::move(m_items.front())};
            m_items.pop_front();
            lock.unlock();
            asio::post(executor, [handler = std::move(handler), popped = std::move(popped)]() mutable {
                std::move(handler)(std::move(popped));
            });
            return;
        }
        if (m_closed || (deadline && Clock::now() >= *deadline)) {
            const PopStatus status = m_closed ? PopStatus::closed : PopStatus::timed_out;
            lock.unlock();
            asio::post(executor, [handler = std::move(handler), status]() mutable {
                std::move(handler)(Popped<T>{status, std::nullopt});
            });
            return;
        }
        const std::uint64_t id = ++m_next_id;
        auto slot = asio::get_associated_cancellation_slot(handler);
        if (slot.is_connected()) {
            slot.assign([weak, id](asio::cancellation_type) {
                if (auto self = weak.lock()) self->finish_waiter(id, PopStatus::cancelled);
            });
        }
        std::shared_ptr<asio::steady_timer> timer;
        if (deadline) timer = std::make_shared<asio::steady_timer>(executor, *deadline);
        m_waiter = Waiter{executor, std::move(handler), slot, id, timer};
        lock.unlock();
        if (timer) {
            timer->async_wait([timer, weak, id](boost::system::error_code) {
                if (auto self = weak.lock()) self->finish_waiter(id, PopStatus::timed_out);
            });
        }
    }

    void finish_waiter(std::uint64_t id, PopStatus status) {
        std::unique_lock lock(m_mutex);
        if (!m_waiter || m_waiter->id != id) return;
        Waiter waiter = std::move(*m_waiter);
        m_waiter.reset();
        lock.unlock();
        complete(std::move(waiter), {status, std::nullopt});
    }

    static void complete(Waiter waiter, Popped<T> popped) {
        auto executor = waiter.executor;
        asio::post(executor, [waiter = std::move(waiter), popped = std::move(popped)]() mutable {
            // Runs on the consumer's executor, so the slot is cleared and the timer stopped where they are used.
            if (waiter.slot.is_connected()) waiter.slot.clear();
            if (waiter.timer) waiter.timer->cancel();
            std::move(waiter.handler)(std::move(popped));
        });
    }

    mutable std::mutex m_mutex;
    std::deque<T> m_items;
    std::size_t m_capacity;
    bool m_closed = false;
    std::optional<Waiter> m_waiter;
    std::uint64_t m_next_id = 0;
};

}  // namespace halvenport::core::p2p
