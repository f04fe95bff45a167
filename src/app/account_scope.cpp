#include "app/account_scope.hpp"

#include <ranges>
#include <utility>

namespace halvenport::app {

void AccountScope::on_end(std::function<void()> job) {
    if (!job) return;
    {
        std::lock_guard lock(m_mutex);
        if (!m_ended) {
            m_end_jobs.push_back(std::move(job));
            return;
        }
    }
    job();
}

void AccountScope::own(std::shared_ptr<void> thing) {
    if (!thing) return;
    std::lock_guard lock(m_mutex);
    // Owned after the end, it would outlive the account: let it go at once (outside the lock).
    if (!m_ended) {
        m_owned.push_back(std::move(thing));
        return;
    }
}

void AccountScope::close() {
    m_closed.store(true, std::memory_order_release);
    m_stop.request_stop();
}

void AccountScope::end() {
    close();
    std::vector<std::function<void()>> jobs;
    std::vector<std::shared_ptr<void>> owned;
    {
        std::lock_guard lock(m_mutex);
        if (m_ended) return;
        m_ended = true;
        jobs = std::exchange(m_end_jobs, {});
        owned = std::exchange(m_owned, {});
    }
    // Last registered first, as a window made after its panel goes before it.
    for (auto& job : std::views::reverse(jobs)) job();
    for (auto& thing : std::views::reverse(owned)) thing.reset();
}

}  // namespace halvenport::app
