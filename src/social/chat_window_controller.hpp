#pragma once

// The launcher's chat window: one window for the process, reused for every friend. Opening fills it
// for a friend and binds it to that friend's conversation, which loads; its callbacks send messages and
// typing notices, report a message, hide and minimise it. While it is shown the realtime handler
// reaches it through SocialServices::chat_window for presence and typing marks.

#include "social/conversation.hpp"
#include "social/interface/social_account.hpp"
#include "social/interface/social_services.hpp"
#include "social/social_links.hpp"
#include "social/social_windows.hpp"
#include "ui/toasts.hpp"
#include "ui/ui_timer.hpp"

#include <QPointer>

#include <functional>
#include <memory>
#include <string>

class QQmlEngine;

namespace halvenport::social {

class ChatWindowState;

// How the chat window is made, shown and hidden; tests stand in for the window system.
struct ChatWindowLinks {
    // The window's state with its window; nullptr, with the error, when it cannot be made.
    std::function<ChatWindowState*(std::string& error)> create;
    // Takes the window out of the minimised state and shows it.
    std::function<void(ChatWindowState&)> show;
    std::function<void(ChatWindowState&)> hide;
    std::function<void(ChatWindowState&)> minimize;
    // Lets go of a window whose account's scope ended; the desktop deletes it with its state.
    std::function<void(ChatWindowState*)> drop;
    // Whether the shown window is on screen (not minimised); none: whenever it is shown.
    std::function<bool(const ChatWindowState&)> on_screen;
};

// The QML window in the main window's engine.
ChatWindowLinks desktop_chat_window_links(QQmlEngine* engine);

// Owns the chat window: made on first use, kept in `windows` (which the quit path hides), filled for
// each friend it is opened for and showing (and so reading) that friend's conversation of
// `conversations`. Reports and failed sends are told through `toasts`; `after` runs the delayed
// scrolls. UI thread only.
class ChatWindowController : public std::enable_shared_from_this<ChatWindowController> {
public:
    ChatWindowController(SocialLinks links, std::shared_ptr<ui::Toasts> toasts, ChatWindowLinks host,
                         std::shared_ptr<SocialWindows> windows, std::shared_ptr<Conversations> conversations,
                         std::shared_ptr<SocialAccount> account, ui::UiTimer after = ui::qt_ui_timer());
    ~ChatWindowController();
    ChatWindowController(const ChatWindowController&) = delete;
    ChatWindowController& operator=(const ChatWindowController&) = delete;

    // Creates the window on first use, fills it for the friend, shows it and loads the conversation.
    void open(const std::string& friend_user_id);

    // The window while it is shown, else null.
    ChatWindowState* shown() const { return m_shown.data(); }

    // What the realtime handler changes in the shown window, else null.
    social::ChatWindowServices* view() const;

private:
    class StateView;

    void register_window_callbacks(ChatWindowState& window);
    // Publishes the shown window to the realtime handler, or nothing once it is hidden; a hidden
    // window shows no conversation.
    void set_shown(ChatWindowState* window);
    // The shown window follows `conversation` (and no other) from now on.
    void bind(Conversation& conversation);
    void unbind();
    void hide_window();
    void minimize_window();
    void send_message(const QString& text);
    void resend_message(const QString& local_id);
    void typing_changed(bool typing);
    void report_message(const QString& message_id, const QString& reason);

    SocialLinks m_links;
    std::shared_ptr<ui::Toasts> m_toasts;
    ChatWindowLinks m_host;
    std::shared_ptr<SocialWindows> m_windows;
    std::shared_ptr<Conversations> m_conversations;
    std::shared_ptr<SocialAccount> m_account;
    ui::UiTimer m_after;
    // The conversation the shown window follows.
    QPointer<Conversation> m_conversation;
    // The window while it is shown (from an opening to the next closing), with its view.
    QPointer<ChatWindowState> m_shown;
    std::unique_ptr<StateView> m_view;
    // The user name of the friend the window was last opened for.
    QString m_peer_username;
};

// Serves `social`'s open_chat_window and chat_window from `controller`, held weakly.
void serve_chat_window(social::SocialServices& social, const std::shared_ptr<ChatWindowController>& controller);

}  // namespace halvenport::social
