#pragma once

// What belongs to one signed-in account, in one place: made with the account's Session (and owned by
// it, so the std::shared_ptr<const Session> that work already holds is the handle), closed when the
// session source lets the session go, and ended on the UI thread right after, before the next
// session is announced. At its end it runs what was registered with on_end (last first) and lets go
// of what it owns; a window, a dialog, a toast or a job of the account therefore never has to notice
// the change itself.
//
//   AccountScope& scope = session->scope();
//   scope.on_end([panel] { panel->close(); });
//   scope.own(std::make_shared<Draft>());
//   runtime.spawn(fetch(session, scope.stop_token()));
//
// Qt-free: the UI-thread helpers (posting a reply, a timer, windows and file picks made in the scope)
// are in app/session_posts.hpp and app/scoped_window.hpp.

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <stop_token>
#include <vector>

namespace halvenport::app {

class AccountScope {
public:
    AccountScope() = default;
    AccountScope(const AccountScope&) = delete;
    AccountScope& operator=(const AccountScope&) = delete;

    // True from the moment the session is no longer the current one (from any thread): a reply or a
    // job that finds it closed does nothing.
    bool closed() const { return m_closed.load(std::memory_order_acquire); }
    // True once the session was made current and until it is closed.
    bool live() const { return m_opened.load(std::memory_order_acquire) && !closed(); }

    // Runs `job` at the scope's end, on the UI thread; at once when the scope has already ended.
    void on_end(std::function<void()> job);
    // Keeps `thing` until the scope ends.
    void own(std::shared_ptr<void> thing);
    // Requested at close: a task spawned for the account sends nothing more once it is.
    std::stop_token stop_token() const { return m_stop.get_token(); }

private:
    friend class Session;
    friend class SessionSource;
    // The session became the current one.
    void open() { m_opened.store(true, std::memory_order_release); }
    // The session stopped being the current one; any thread, cheap (under the source's lock).
    void close();
    // Runs the end jobs and lets go of what is owned; once, on the UI thread (or where no UI runs).
    void end();

    std::atomic<bool> m_opened{false};
    std::atomic<bool> m_closed{false};
    std::stop_source m_stop;
    std::mutex m_mutex;
    bool m_ended = false;
    std::vector<std::function<void()>> m_end_jobs;
    std::vector<std::shared_ptr<void>> m_owned;
};

}  // namespace halvenport::app
