#pragma once

// A window or dialog that belongs to the signed-in account: made in the scope of the session it opens
// for, and hidden and deleted when that scope ends, so the next account gets a new instance with
// nothing typed or shown in it. A slot asked for its window in another account's scope makes a new one.
//
//   ScopedWindow<ChatWindowState> chat;
//   ChatWindowState* window = chat.open_in(session, host, weak_from_this(), register_callbacks, forget_shown,
//                                          log_failure);
//   window = chat.data();  // nullptr once its account has ended
//   if (const auto session = chat.session()) send(session, ...);  // a click acts for the window's account
//   login.hand_to(session);  // a window made for nobody becomes the account it signed in
//
// The state owns nothing of its window: both go. UI thread only.

#include "app/session.hpp"

#include <QPointer>
#include <QQuickWindow>

#include <functional>
#include <memory>
#include <string>
#include <type_traits>
#include <utility>

namespace halvenport::app {

// Hides and deletes a state window made by ui::create_state_window: its window first, then the state.
template <class State>
void drop_state_window(State* state) {
    if (state == nullptr) return;
    if (QQuickWindow* window = state->window()) {
        window->hide();
        window->deleteLater();
    }
    state->deleteLater();
}

template <class State>
class ScopedWindow {
public:
    // What to do with the window when its scope ends (drop_state_window for a window the desktop made;
    // none for one its maker keeps).
    using Drop = std::function<void(State*)>;

    // The window while its account's scope lives, else nullptr.
    State* data() const { return m_slot->state.data(); }
    bool isNull() const { return data() == nullptr; }
    operator State*() const { return data(); }
    State* operator->() const { return data(); }
    State& operator*() const { return *data(); }

    // Whether the window there is is the one of `session`'s scope (none belongs to a null session).
    bool belongs_to(const std::shared_ptr<const Session>& session) const {
        return data() != nullptr && m_slot->scope.lock().get() == (session ? &session->scope() : nullptr);
    }
    // The session the window was made for while its scope lives, else none: what a click in the window
    // acts for, whoever is signed in by then.
    std::shared_ptr<const Session> session() const {
        auto made_for = data() != nullptr ? m_slot->session.lock() : nullptr;
        return made_for && made_for->scope().live() ? made_for : nullptr;
    }

    // Takes `made` as the window of `session`'s scope (or of nobody, until the next sign-in's ask),
    // dropping the window there was. `ended` runs first when the scope ends, for what its maker keeps.
    State* make_in(const std::shared_ptr<const Session>& session, State* made, std::function<void()> ended = {},
                   Drop drop = {}) {
        clear();
        if (made == nullptr) return nullptr;
        m_slot->state = made;
        m_slot->drop = std::move(drop);
        m_slot->ended = std::move(ended);
        if (!session) return made;
        m_slot->scope = session->scope_handle();
        m_slot->session = session;
        // Let go with the window, so a window made again and again in one scope leaves nothing there.
        m_slot->end_job =
            session->scope().on_end_while_held([weak = std::weak_ptr<Slot>(m_slot), made = QPointer<State>(made)] {
                const auto slot = weak.lock();
                if (slot && slot->state == made) slot->forget();
            });
        return made;
    }

    // The window of `session`'s scope: the one there is, or a new one `host.create` makes now (its error
    // goes to `failed`, and none is returned), set up by `setup` before anything shows it. When the scope
    // ends and while `owner` lives, the window is hidden through `host.hide` and `gone(owner, window)` runs
    // (the window nullptr once deleted) while it is still there to read; then `host.drop` lets it go. The
    // one way an account's window is made.
    template <class Host, class Owner>
    State* open_in(const std::shared_ptr<const Session>& session, const Host& host, std::weak_ptr<Owner> owner,
                   std::function<void(State&)> setup, std::type_identity_t<std::function<void(Owner&, State*)>> gone,
                   std::function<void(const std::string& error)> failed) {
        if (belongs_to(session)) return data();
        std::string error;
        State* created = host.create(error);
        if (created == nullptr) {
            if (failed) failed(error);
            return nullptr;
        }
        if (setup) setup(*created);
        return make_in(
            session, created,
            [owner = std::move(owner), hide = host.hide, gone = std::move(gone), created = QPointer<State>(created)] {
                const auto held = owner.lock();
                if (!held) return;
                if (created && hide) hide(*created);
                if (gone) gone(*held, created.data());
            },
            host.drop);
    }

    // Gives the window there is, as it is, to `session`'s scope: a window made for nobody that led to the
    // account's sign-in, and holds what was typed for it, goes when that account leaves.
    void hand_to(const std::shared_ptr<const Session>& session) {
        State* window = data();
        if (window == nullptr || !session || belongs_to(session)) return;
        std::function<void()> ended = std::exchange(m_slot->ended, {});
        Drop drop = std::exchange(m_slot->drop, {});
        m_slot->state.clear();  // so the clear in make_in lets go of nothing
        make_in(session, window, std::move(ended), std::move(drop));
    }

    // Drops the window now.
    void clear() { m_slot->forget(); }

private:
    struct Slot {
        QPointer<State> state;
        std::weak_ptr<AccountScope> scope;
        std::weak_ptr<const Session> session;
        AccountScope::EndJob end_job;
        std::function<void()> ended;
        Drop drop;

        void forget() {
            // Its maker lets go of the window while it is still there to read.
            if (auto run = std::exchange(ended, {})) run();
            State* gone = state.data();
            state.clear();
            scope.reset();
            session.reset();
            end_job = {};
            if (auto dropping = std::exchange(drop, {}); dropping && gone != nullptr) dropping(gone);
        }
    };
    std::shared_ptr<Slot> m_slot = std::make_shared<Slot>();
};

}  // namespace halvenport::app
