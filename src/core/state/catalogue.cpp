#include "core/state/catalogue.hpp"

#include <algorithm>
#include <utility>

namespace halvenport::core::state {

Catalogue::Catalogue(std::vector<api::GameEntry> games) : m_games(std::move(games)) {}

std::optional<api::GameEntry> Catalogue::find(std::string_view id) const {
    std::lock_guard lock(m_mutex);
    const auto found = std::ranges::find(m_games, id, &api::GameEntry::id);
    if (found == m_games.end()) return std::nullopt;
    return *found;
}

std::vector<api::GameEntry> Catalogue::games() const {
    std::lock_guard lock(m_mutex);
    return m_games;
}

void Catalogue::replace(std::vector<api::GameEntry> games) {
    {
        std::lock_guard lock(m_mutex);
        m_games = std::move(games);
    }
    m_listeners->notify();
}

Catalogue::Subscription Catalogue::on_change(Listener listener) const {
    return m_listeners->add(std::move(listener));
}

}  // namespace halvenport::core::state
