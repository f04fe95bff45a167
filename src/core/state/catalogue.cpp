#include "core/state/catalogue.hpp"

#include <algorithm>
#include <utility>

namespace halvenport::core {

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
    std::vector<std::shared_ptr<const Listener>> listeners;
    {
        std::lock_guard lock(m_listeners_mutex);
        for (const Listening& entry : m_listeners) listeners.push_back(entry.listener);
    }
    // Without either lock: a listener may read the list, subscribe or unsubscribe.
    for (const auto& listener : listeners) (*listener)();
}

Catalogue::Subscription Catalogue::on_change(Listener listener) const {
    std::lock_guard lock(m_listeners_mutex);
    const std::uint64_t id = m_next_listener++;
    m_listeners.push_back({id, std::make_shared<const Listener>(std::move(listener))});
    return Subscription(weak_from_this(), id);
}

void Catalogue::remove_listener(std::uint64_t id) const {
    std::lock_guard lock(m_listeners_mutex);
    std::erase_if(m_listeners, [id](const Listening& entry) { return entry.id == id; });
}

Catalogue::Subscription::Subscription(std::weak_ptr<const Catalogue> source, std::uint64_t id)
    : m_source(std::move(source)), m_id(id) {}

Catalogue::Subscription::Subscription(Subscription&& other) noexcept
    : m_source(std::move(other.m_source)), m_id(std::exchange(other.m_id, 0)) {}

Catalogue::Subscription& Catalogue::Subscription::operator=(Subscription&& other) noexcept {
    if (this != &other) {
        reset();
        m_source = std::move(other.m_source);
        m_id = std::exchange(other.m_id, 0);
    }
    return *this;
}

Catalogue::Subscription::~Subscription() {
    reset();
}

void Catalogue::Subscription::reset() {
    if (m_id == 0) return;
    if (const auto source = m_source.lock()) source->remove_listener(m_id);
    m_id = 0;
}

}  // namespace halvenport::core
