#pragma once

// What a session's work does on the UI thread: a reply shows only while the scope of the session that
// asked lives (the session is still the current one), and a machine-wide owner hears each change and
// each account's end.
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

#include "ui/file_chooser.hpp"

#include <QPointer>

#include <filesystem>
#include <optional>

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

// Calls `job` with the owner when it takes one, else with nothing.
template <class Held, class F, class... Args>
void run_with_owner(Held& held, F& job, Args&&... args) {
    if constexpr (std::is_invocable_v<F&, decltype(*held), Args...>)
        (void)job(*held, std::forward<Args>(args)...);
    else
        (void)job(std::forward<Args>(args)...);
}

}  // namespace detail

// Runs `job` (with the owner, or without) on the UI thread, only while `owner` lives and `scope` has
// not ended: the account's scope post. The scope is held weakly, so a job on its way keeps nothing of
// the account alive.
template <class Owner, class F>
void post_in_scope(Owner owner, std::weak_ptr<AccountScope> scope, F job) {
    base::post_to_ui([owner = std::move(owner), scope = std::move(scope), job = std::move(job)]() mutable {
        if (!ui::detail::on_ui_thread()) return;
        const auto live = scope.lock();
        if (!live || !live->live()) return;
        if (auto held = detail::hold_owner(owner)) detail::run_with_owner(held, job);
    });
}

// Asks `chooser` for a file on behalf of `session`'s account: the chooser closes when that account's scope
// does (a sign-out or a switch), and the answer reaches `done` only while the scope lives; a pick that came
// after is dropped, as a cancel would be.
inline void choose_in_scope(ui::FileChooser& chooser, const std::shared_ptr<const Session>& session,
                            ui::FileChooserRequest request, ui::FileChooserDone done) {
    if (!session) return;
    request.stop = session->scope().stop_token();
    chooser.choose(request, [scope = session->scope_handle(),
                             done = std::move(done)](std::optional<std::filesystem::path> path) mutable {
        const auto live = scope.lock();
        if (!live || !live->live()) return;
        done(std::move(path));
    });
}

// Runs `job` (with the owner, or without) on the UI thread, only while `owner` lives and `session` is
// still the current one: a reply for a session that was replaced or signed out shows nothing. The
// session's scope post; the session is a std::shared_ptr, or a std::weak_ptr where the work must not
// keep it alive.
template <class Owner, class F>
void post_while_current(Owner owner, const std::shared_ptr<const Session>& session, F job) {
    if (!session) return;
    post_in_scope(std::move(owner), session->scope_handle(), std::move(job));
}
template <class Owner, class F>
void post_while_current(Owner owner, const std::shared_ptr<Session>& session, F job) {
    post_while_current(std::move(owner), std::shared_ptr<const Session>(session), std::move(job));
}
template <class Owner, class F>
void post_while_current(Owner owner, const std::weak_ptr<const Session>& session, F job) {
    if (const auto held = session.lock()) post_while_current(std::move(owner), held, std::move(job));
}

// Runs `job` (with the owner, or without) when the signed-in account's scope ends, while the returned
// handle lives: a dialog opened for the account closes with it, and a dialog closed before lets its
// handle go, so opening it again and again adds nothing to the scope. None when nobody is signed in.
template <class Owner, class F>
[[nodiscard]] AccountScope::EndJob close_with_account(const SessionSource* sessions, Owner owner, F job) {
    const auto current = sessions ? sessions->current() : nullptr;
    if (!current) return {};
    return current->scope().on_end_while_held([owner = std::move(owner), job = std::move(job)]() mutable {
        if (auto held = detail::hold_owner(owner)) detail::run_with_owner(held, job);
    });
}

// Runs `job` (with the owner, or without) on the UI thread at the end of each signed-in account's scope
// from now on, the one signed in now included, while `owner` lives: what the owner keeps of an account
// goes with that account, a direct switch as much as a sign-out. Hooked while the returned subscription
// lives.
template <class Owner, class F>
[[nodiscard]] SessionSource::Subscription at_each_account_end(const std::shared_ptr<const SessionSource>& sessions,
                                                              Owner owner, F job) {
    return sessions->on_scope_end([owner = std::move(owner), job = std::move(job)](const auto&) mutable {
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
