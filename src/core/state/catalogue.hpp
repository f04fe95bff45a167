#pragma once

#include "api/records/catalog.hpp"

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string_view>
#include <vector>

namespace halvenport::core {

// The games the launcher knows: the built-in two at start, then each "catalog.json" that reads. The
// catalogue refresh is its one writer; everybody else reads a copy or hears of each change. Safe from
// any thread.
class Catalogue : public std::enable_shared_from_this<Catalogue> {
public:
    // Called after each replacement, on the thread that made it, in the order the listeners came. A
    // listener must return at once: one that touches a page posts its work to the UI thread.
    using Listener = std::function<void()>;

    // Keeps a listener subscribed while it lives; a moved-from or default one holds none.
    class Subscription {
    public:
        Subscription() = default;
        Subscription(Subscription&& other) noexcept;
        Subscription& operator=(Subscription&& other) noexcept;
        ~Subscription();

    private:
        friend class Catalogue;
        Subscription(std::weak_ptr<const Catalogue> source, std::uint64_t id);
        void reset();

        std::weak_ptr<const Catalogue> m_source;
        std::uint64_t m_id = 0;
    };

    explicit Catalogue(std::vector<api::GameEntry> games = {});
    Catalogue(const Catalogue&) = delete;
    Catalogue& operator=(const Catalogue&) = delete;

    // A copy of the game with this id, or none.
    std::optional<api::GameEntry> find(std::string_view id) const;
    // A copy of the whole list, in the catalogue's order.
    std::vector<api::GameEntry> games() const;

    // The list becomes `games`; then every listener hears of it.
    void replace(std::vector<api::GameEntry> games);

    // Subscribes `listener` to every replacement from now on; the catalogue must be held by a shared_ptr.
    [[nodiscard]] Subscription on_change(Listener listener) const;

private:
    void remove_listener(std::uint64_t id) const;

    mutable std::mutex m_mutex;
    std::vector<api::GameEntry> m_games;

    struct Listening {
        std::uint64_t id;
        std::shared_ptr<const Listener> listener;
    };
    mutable std::mutex m_listeners_mutex;
    mutable std::vector<Listening> m_listeners;
    mutable std::uint64_t m_next_listener = 1;
};

}  // namespace halvenport::core
