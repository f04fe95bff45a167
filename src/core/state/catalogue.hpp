#pragma once

#include "api/records/catalog.hpp"
#include "core/state/listeners.hpp"

#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string_view>
#include <vector>

namespace halvenport::core::state {

// The games the launcher knows: the built-in two at start, then each "catalog.json" that reads. The
// catalogue refresh is its one writer; everybody else reads a copy or hears of each change. Safe from
// any thread.
class Catalogue {
public:
    // Called after each replacement, on the thread that made it, in the order the listeners came. A
    // listener must return at once: one that touches a page posts its work to the UI thread.
    using Listener = std::function<void()>;

    using Subscription = core::state::Subscription;

    explicit Catalogue(std::vector<api::GameEntry> games = {});
    Catalogue(const Catalogue&) = delete;
    Catalogue& operator=(const Catalogue&) = delete;

    // A copy of the game with this id, or none.
    std::optional<api::GameEntry> find(std::string_view id) const;
    // A copy of the whole list, in the catalogue's order.
    std::vector<api::GameEntry> games() const;

    // The list becomes `games`; then every listener hears of it.
    void replace(std::vector<api::GameEntry> games);

    // Subscribes `listener` to every replacement from now on.
    [[nodiscard]] Subscription on_change(Listener listener) const;

private:
    mutable std::mutex m_mutex;
    std::vector<api::GameEntry> m_games;

    std::shared_ptr<Listeners<>> m_listeners = Listeners<>::make();
};

}  // namespace halvenport::core::state
