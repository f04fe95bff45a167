/*
 * Keeps the end jobs in a block shared with their handles and guarded by its own mutex. A job is
 * queued while the scope lasts; once end() has marked the block ended, the registering call runs
 * the job itself. close() only raises the flags, while end() closes too, then takes the whole
 * queue and runs it.
 */
#include "app/account_scope.hpp"

#include <ranges>
#include <utility>

namespace halvenport::app {

// The job is moved from only on success, so a caller that gets false still holds it and can run
// it.
bool AccountScope::add(std::uint64_t& id, std::function<void()>& job) {
    std::lock_guard lock(m_jobs->mutex);
    if (m_jobs->ended) return false;
    id = m_jobs->next++;
    m_jobs->waiting.emplace_back(id, std::move(job));
    return true;
}

void AccountScope::on_end(std::function<void()> job) {
    if (!job) return;
    std::uint64_t id = 0;
    if (!add(id, job)) job();
}

AccountScope::EndJob AccountScope::on_end_while_held(std::function<void()> job) {
    if (!job) return {};
    std::uint64_t id = 0;
    if (!add(id, job)) {
        job();
        return {};
    }
    return EndJob([weak = std::weak_ptr<Jobs>(m_jobs), id] {
        const auto jobs = weak.lock();
        if (!jobs) return;
        std::function<void()> removed;  // let go outside the lock: it may hold what removes another
        std::lock_guard lock(jobs->mutex);
        const auto found = std::ranges::find(jobs->waiting, id, [](const auto& entry) { return entry.first; });
        if (found == jobs->waiting.end()) return;
        removed = std::move(found->second);
        jobs->waiting.erase(found);
    });
}

void AccountScope::close() {
    m_closed.store(true, std::memory_order_release);
    m_stop.request_stop();
}

void AccountScope::end() {
    close();
    std::vector<std::pair<std::uint64_t, std::function<void()>>> jobs;
    {
        // The flag and the queue change under one lock, so a second end() runs nothing. The jobs
        // run after unlocking, so one of them may register another (it runs at once) or drop a
        // handle.
        std::lock_guard lock(m_jobs->mutex);
        if (m_jobs->ended) return;
        m_jobs->ended = true;
        jobs = std::exchange(m_jobs->waiting, {});
    }
    // Last registered first, as a window made after its panel goes before it.
    for (auto& job : std::views::reverse(jobs)) job.second();
}

}  // namespace halvenport::app
