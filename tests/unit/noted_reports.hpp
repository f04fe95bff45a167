/*
 * Wraps another SessionReportLinks and hands each report on to it, so a test can wait for a report
 * while the launcher still acts on it. Four of the reports also raise a counter, and they do so
 * after the wrapped call. The counters start at zero and never go down, so a test polls them and
 * compares.
 */
#pragma once

// The session reports as start-up makes them, counting those a test waits for (they come from the
// runtime's threads as well as the UI thread).

#include "app/session_tasks.hpp"

#include <atomic>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace halvenport::testing {

class NotedReports final : public app::SessionReportLinks {
public:
    explicit NotedReports(std::shared_ptr<app::SessionReportLinks> shown) : m_shown(std::move(shown)) {}

    void catalog_loaded(std::vector<api::StoreGame> games, std::vector<std::string> owned) override {
        m_shown->catalog_loaded(std::move(games), std::move(owned));
    }
    void catalog_failed(const std::string& message) override { m_shown->catalog_failed(message); }
    void user_refreshed(const core::state::config::LauncherConfig& config) override { m_shown->user_refreshed(config); }
    void profile_loaded(const api::FullProfileData& profile) override {
        // Forwarding comes first: once a test sees the count rise, the wrapped call has returned.
        // Counting first would let the test look before the report was handled.
        m_shown->profile_loaded(profile);
        ++profiles;
    }
    void profile_failed(const std::string& user_id) override { m_shown->profile_failed(user_id); }
    void inventory_loaded(const std::vector<api::InventoryItem>& items) override { m_shown->inventory_loaded(items); }
    void session_restored(const core::state::config::LauncherConfig& config) override {
        m_shown->session_restored(config);
        ++restored;
    }
    void restore_finished(const app::SessionTaskLinks& links, std::shared_ptr<const app::Session> session) override {
        m_shown->restore_finished(links, std::move(session));
    }
    void session_rejected(const core::state::config::LauncherConfig& config) override {
        m_shown->session_rejected(config);
        ++rejected;
    }
    void session_unchecked(const core::state::config::LauncherConfig& config) override {
        m_shown->session_unchecked(config);
        ++unchecked;
    }

    // Atomic because a worker thread may raise a counter while the test's thread reads it.
    std::atomic<int> restored{0};
    std::atomic<int> rejected{0};
    std::atomic<int> unchecked{0};
    std::atomic<int> profiles{0};

private:
    std::shared_ptr<app::SessionReportLinks> m_shown;
};

}  // namespace halvenport::testing
