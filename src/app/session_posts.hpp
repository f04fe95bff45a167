#pragma once

// What a session's work does on the UI thread: a reply shows only while the session that asked is
// still the current one, and an owner of account-bound state hears each change of the session.
//
//   post_while_current(weak_from_this(), session, [items](InventoryController& self) { self.show(items); });
//   m_session_change = on_session_change(sessions, weak_from_this(), [](InventoryController& self,
//                                                                      const auto& current) { ... });
//
// The owner is a std::weak_ptr, a QPointer or a std::shared_ptr, and the job runs only while it lives;
// `no_owner` for a job that holds what it needs itself.

#include "app/session.hpp"
#include "base/ui_post.hpp"
#include "ui/bind.hpp"

#include <QPointer>

#include <memory>
#include <type_traits>
#include <utility>

namespace halvenport::app {

// The owner of a job that holds what it needs itself.
inline constexpr struct NoOwner {
} no_owner;

namespace detail {

inline const NoOwner* hold_owner(NoOwner) {
    return &no_owner;
}
template <class T>
std::shared_ptr<T> hold_owner(const std::weak_ptr<T>& owner) {
    return owner.lock();
}
template <class T>
const std::shared_ptr<T>& hold_owner(const std::shared_ptr<T>& owner) {
    return owner;
}
template <class T>
T* hold_owner(const QPointer<T>& owner) {
    return owner.data();
}

template <class S>
bool still_current(const std::shared_ptr<S>& session) {
    return session && session->is_current();
}
template <class S>
bool still_current(const std::weak_ptr<S>& session) {
    const auto held = session.lock();
    return held && held->is_current();
}

// Calls `job` with the owner when it takes one, else with nothing.
template <class Held, class F, class... Args>
void run_with_owner(Held& held, F& job, Args&&... args) {
    if constexpr (std::is_invocable_v<F&, decltype(*held), Args...>)
        (void)job(*held, std::forward<Args>(args)...);
    else
        (void)job(std::forward<Args>(args)...);
}

}  // namespace detail

// Runs `job` (with the owner, or without) on the UI thread, only while `owner` lives and `session` is
// still the current one: a reply for a session that was replaced or signed out shows nothing. The
// session is a std::shared_ptr, or a std::weak_ptr where the work must not keep it alive.
template <class Owner, class SessionPtr, class F>
void post_while_current(Owner owner, SessionPtr session, F job) {
    base::post_to_ui([owner = std::move(owner), session = std::move(session), job = std::move(job)]() mutable {
        if (!ui::detail::on_ui_thread() || !detail::still_current(session)) return;
        if (auto held = detail::hold_owner(owner)) detail::run_with_owner(held, job);
    });
}

// Runs `job(owner, current)` on the UI thread after each change of `sessions`' current session (none
// after a sign-out), while `owner` lives: at once for a change made on the UI thread, else posted and
// dropped when another change came meanwhile. Subscribed while the returned subscription lives.
template <class Owner, class F>
[[nodiscard]] SessionSource::Subscription on_session_change(const std::shared_ptr<const SessionSource>& sessions,
                                                            Owner owner, F job) {
    auto run = [owner = std::move(owner), job = std::move(job)](const std::shared_ptr<const Session>& current) mutable {
        if (auto held = detail::hold_owner(owner)) (void)job(*held, current);
    };
    return sessions->on_change([weak = std::weak_ptr<const SessionSource>(sessions),
                                run = std::move(run)](const std::shared_ptr<const Session>& current) mutable {
        if (ui::detail::on_ui_thread()) {
            run(current);
            return;
        }
        base::post_to_ui([weak, run, current]() mutable {
            const auto held = weak.lock();
            if (!ui::detail::on_ui_thread() || !held || held->current() != current) return;
            run(current);
        });
    });
}

}  // namespace halvenport::app
