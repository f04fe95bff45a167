#pragma once

// A window or dialog that belongs to the signed-in account: made in the scope of the session it opens
// for, and hidden and deleted when that scope ends, so the next account gets a new instance with
// nothing typed or shown in it. A slot asked for its window in another account's scope makes a new one.
//
//   ScopedWindow<ChatWindowState> chat;
//   if (!chat.belongs_to(session)) chat.make_in(session, host.create(error), [this] { set_shown(nullptr); });
//   ChatWindowState* window = chat.data();  // nullptr once its account has ended
//
// The state owns nothing of its window: both go. UI thread only.

#include "app/session.hpp"

#include <QPointer>
#include <QQuickWindow>

#include <functional>
#include <memory>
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
        session->scope().on_end([weak = std::weak_ptr<Slot>(m_slot), made = QPointer<State>(made)] {
            const auto slot = weak.lock();
            if (slot && slot->state == made) slot->forget();
        });
        return made;
    }

    // Drops the window now.
    void clear() { m_slot->forget(); }

private:
    struct Slot {
        QPointer<State> state;
        std::weak_ptr<AccountScope> scope;
        std::function<void()> ended;
        Drop drop;

        void forget() {
            // Its maker lets go of the window while it is still there to read.
            if (auto run = std::exchange(ended, {})) run();
            State* gone = state.data();
            state.clear();
            scope.reset();
            if (auto dropping = std::exchange(drop, {}); dropping && gone != nullptr) dropping(gone);
        }
    };
    std::shared_ptr<Slot> m_slot = std::make_shared<Slot>();
};

}  // namespace halvenport::app
