#include "handlers/social.hpp"

#include "app/context.hpp"
#include "social/chat_window.hpp"
#include "social/social_events.hpp"
#include "ui/kept_by.hpp"
#include "ui/main_window_state.hpp"

namespace halvenport::handlers {

// The QPointer turns null when the window is destroyed, so a controller that outlives the window
// gets a fallback instead of a dangling pointer.
QString WindowLinks::presence_status() const {
    return m_win ? m_win->account().presence_status() : QStringLiteral("online");
}

QString WindowLinks::chosen_presence_status() const {
    return m_win ? m_win->account().chosen_presence_status() : QStringLiteral("online");
}

void WindowLinks::set_presence_status(const QString& key) {
    if (m_win) m_win->account().invoke_set_presence_status(key);
}

void WindowLinks::show_user_profile(const QString& user_id) {
    if (m_win) m_win->show_user_profile(user_id);
}

void WindowLinks::show_game_in_library(const QString& game_id) {
    if (!m_win) return;
    m_win->invoke_refresh_all(1);
    m_win->library().invoke_select_game(game_id);
}

std::shared_ptr<social::FriendsController> make_friends_controller(
    ui::MainWindowState& win, const HandlerContext& context, const std::shared_ptr<SocialServices>& social,
    const SocialLinks& links, social::FriendsWindowHost host, std::shared_ptr<social::SocialWindows> windows) {
    // The weak slices are locked once, here: one that is already gone reaches the controller as
    // null.
    auto controller = social::FriendsController::create(
        context, win.friends(), links.toasts, std::make_shared<WindowLinks>(win),
        {social, links.game.lock(), links.bridge.lock()}, std::move(host), std::move(windows));
    social::serve_friends(*social, controller);
    return controller;
}

realtime::SessionSubscriber install_social_services(const std::shared_ptr<SocialServices>& social,
                                                    const SocialLinks& links,
                                                    const std::shared_ptr<social::SocialWindows>& windows) {
    // Before the registrations: no friends window, and a realtime friend event refreshes the panel.
    social->friends_window = []() -> FriendsWindowView* { return nullptr; };
    // The captured shared pointer keeps the record of windows alive as long as this slot.
    social->hide_social_windows = [windows] { windows->hide_all(); };
    social->mark_friends_window_hosting = [] {};
    social->spawn_friends_refresh = [](ui::MainWindowState& win, const HandlerContext& context) {
        auto session = context.sessions->current();
        if (!session) return;
        // Set only after the session check, because without a session no refresh follows that
        // could end the loading state.
        win.friends().set_friends_loading(true);
        social::spawn_friends_refresh(context, {&win.friends(), nullptr}, std::move(session));
    };
    // Takes the window from the context, so it must check that it still exists, and leaves the
    // loading flag untouched.
    social->refresh_friends_after_event = [](const HandlerContext& context) {
        auto session = context.sessions->current();
        if (!session || !context.social_state || context.main_window.isNull()) return;
        social::spawn_friends_refresh(context, {&context.main_window->friends(), nullptr}, std::move(session));
    };

    social->open_chat_window = [](const std::string&) {};
    social->chat_window = []() -> ChatWindowView* { return nullptr; };

    // One events object serves every session that the returned subscriber is called with.
    const auto events = std::make_shared<social::SocialEvents>(social);
    return
        [events, toasts = links.toasts](const std::shared_ptr<const Session>& session, const HandlerContext& context) {
            // The window's models may be touched only on the UI thread; the subscription below is
            // made either way.
            if (ui::MainWindowState* win = context.main_window.data(); win != nullptr && context.on_ui_thread())
                events->attach(win->friends(), win->account(), toasts);
            events->subscribe(session, context);
        };
}

}  // namespace halvenport::handlers
