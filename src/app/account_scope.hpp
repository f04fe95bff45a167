#pragma once

// What belongs to one signed-in account, in one place: made with the account's Session (and owned by
// it, so the std::shared_ptr<const Session> that work already holds is the handle), closed when the
// session source lets the session go, and ended on the UI thread right after, before the next
// session is announced. At its end it runs what was registered with on_end (last first); a window, a
// dialog, a toast or a job of the account therefore never has to notice the change itself.
//
//   AccountScope& scope = session->scope();
//   if (!scope.live()) return;  // the one question: is the account still the signed-in one?
//   scope.on_end([panel] { panel->close(); });
//   m_until_done = scope.on_end_while_held([this] { close_dialog(); });  // gone with the dialog
//   runtime.spawn(fetch(session->client(clients.main)));  // its requests end at scope.stop_token()
//
// Qt-free: the UI-thread helpers (posting a reply, a timer, windows and file picks made in the scope)
// are in app/session_posts.hpp and app/scoped_window.hpp.

#include "core/state/listeners.hpp"

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <stop_token>
#include <utility>
#include <vector>

namespace halvenport::app {

class AccountScope {
public:
    // Keeps an end job registered while it lives; letting it go removes the job.
    using EndJob = core::state::Subscription;

    AccountScope() = default;
    AccountScope(const AccountScope&) = delete;
    AccountScope& operator=(const AccountScope&) = delete;

    // True from the moment the session was made the current one until it stops being it (from any
    // thread): a reply, a click or a job that finds it false does nothing for the account.
    bool live() const { return m_opened.load(std::memory_order_acquire) && !m_closed.load(std::memory_order_acquire); }

    // Runs `job` at the scope's end, on the UI thread; at once when the scope has already ended.
    void on_end(std::function<void()> job);
    // The same for work that may be done before its account leaves (a dialog closed, a move finished):
    // the job runs at the end only while the returned handle lives, so each such work leaves nothing behind.
    [[nodiscard]] EndJob on_end_while_held(std::function<void()> job);
    // Requested at close: the session's clients end their requests here (HttpClient::ending_at), so none
    // goes out once the account has left.
    std::stop_token stop_token() const { return m_stop.get_token(); }

private:
    friend class Session;
    friend class SessionSource;
    // The session became the current one.
    void open() { m_opened.store(true, std::memory_order_release); }
    // The session stopped being the current one; any thread, cheap (under the source's lock).
    void close();
    // Runs the end jobs; once, on the UI thread (or where no UI runs).
    void end();

    struct Jobs {
        std::mutex mutex;
        bool ended = false;
        std::uint64_t next = 0;
        std::vector<std::pair<std::uint64_t, std::function<void()>>> waiting;
    };
    // Registers `job`; false when the scope has already ended.
    bool add(std::uint64_t& id, std::function<void()>& job);

    std::atomic<bool> m_opened{false};
    std::atomic<bool> m_closed{false};
    std::stop_source m_stop;
    // Shared with the handles, which may outlive the scope.
    std::shared_ptr<Jobs> m_jobs = std::make_shared<Jobs>();
};

}  // namespace halvenport::app
