#pragma once

#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>

namespace halvenport::app::sdk_server {

// An unbounded first-in first-out queue with any number of senders and one receiver. Sending never
// waits and fails once the receiver is gone; receiving ends ("disconnected") when every sender is gone
// and the queue is empty, or at once when a sender closes the channel.
template <class T>
class Channel {
    struct Shared {
        std::mutex mutex;
        std::condition_variable changed;
        std::deque<T> queue;
        std::size_t senders = 0;
        bool receiver_alive = true;
        bool closed = false;
    };

public:
    class Sender {
    public:
        Sender() = default;
        explicit Sender(std::shared_ptr<Shared> shared) : m_shared(std::move(shared)) { attach(); }
        Sender(const Sender& other) : m_shared(other.m_shared) { attach(); }
        Sender(Sender&& other) noexcept : m_shared(std::move(other.m_shared)) {}
        Sender& operator=(Sender other) noexcept {
            std::swap(m_shared, other.m_shared);
            return *this;
        }
        ~Sender() { detach(); }

        // Queues a value; false when the receiver is gone or the channel closed (the value is dropped).
        bool send(T value) const {
            if (!m_shared) return false;
            std::lock_guard lock(m_shared->mutex);
            if (!m_shared->receiver_alive || m_shared->closed) return false;
            m_shared->queue.push_back(std::move(value));
            m_shared->changed.notify_one();
            return true;
        }

        // False once a send would fail: the receiver is gone or the channel closed.
        bool open() const {
            if (!m_shared) return false;
            std::lock_guard lock(m_shared->mutex);
            return m_shared->receiver_alive && !m_shared->closed;
        }

        // Ends the channel for every sender: what is queued is dropped, the receiver's wait ends and every
        // later send fails, whoever still holds a sender.
        void close() const {
            if (!m_shared) return;
            std::lock_guard lock(m_shared->mutex);
            m_shared->closed = true;
            m_shared->queue.clear();
            m_shared->changed.notify_all();
        }

    private:
        void attach() {
            if (!m_shared) return;
            std::lock_guard lock(m_shared->mutex);
            ++m_shared->senders;
        }
        void detach() {
            if (!m_shared) return;
            std::lock_guard lock(m_shared->mutex);
            if (--m_shared->senders == 0) m_shared->changed.notify_all();
        }
        std::shared_ptr<Shared> m_shared;
    };

    class Receiver {
    public:
        explicit Receiver(std::shared_ptr<Shared> shared) : m_shared(std::move(shared)) {}
        Receiver(Receiver&&) noexcept = default;
        Receiver(const Receiver&) = delete;
        ~Receiver() {
            if (!m_shared) return;
            std::lock_guard lock(m_shared->mutex);
            m_shared->receiver_alive = false;
            m_shared->queue.clear();
        }

        // The next value; none once every sender is gone and nothing is left.
        std::optional<T> receive() {
            std::unique_lock lock(m_shared->mutex);
            m_shared->changed.wait(
                lock, [&] { return !m_shared->queue.empty() || m_shared->senders == 0 || m_shared->closed; });
            if (m_shared->queue.empty() || m_shared->closed) return std::nullopt;
            T value = std::move(m_shared->queue.front());
            m_shared->queue.pop_front();
            return value;
        }

    private:
        std::shared_ptr<Shared> m_shared;
    };

    static std::pair<Sender, Receiver> make() {
        auto shared = std::make_shared<Shared>();
        return {Sender(shared), Receiver(shared)};
    }
};

}  // namespace halvenport::app::sdk_server
