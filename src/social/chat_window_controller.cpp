#include "social/chat_window_controller.hpp"

#include "app/session_posts.hpp"
#include "base/module_logger.hpp"
#include "social/chat_messages.hpp"
#include "social/conversation.hpp"
#include "social/interface/chat_message_item.hpp"
#include "social/interface/chat_window_state.hpp"
#include "social/interface/social_services.hpp"
#include "social/reports.hpp"
#include "ui/bind.hpp"
#include "ui/qt_text.hpp"
#include "ui/window_raise.hpp"
#include "ui/windows.hpp"

namespace halvenport::social {

namespace {

// The log target keeps the name earlier versions wrote, which log filters and reports name.
constexpr auto chat_window_log = base::module_logger<"halvenport::handlers::chat_window">;

using namespace std::chrono_literals;

void scroll_later(const ui::UiTimer& after, std::chrono::milliseconds delay, QPointer<ChatWindowState> window) {
    after(delay, [window] {
        if (window) window->chat_window_scroll_to_bottom();
    });
}

// The chat window's conversation in the log, as it was named before the views shared it.
ConversationLog window_log() {
    return {chat_window_log(), "Erro ao buscar histórico de mensagens para a ChatWindow",
            "Falha ao enviar mensagem de chat da ChatWindow"};
}

// The partner's game by its title, as the launcher's other views name it; empty for none.
QString game_name(const core::state::Catalogue* catalogue, const QString& game_id) {
    return ui::qtext(core::state::game_title(catalogue, game_id.toStdString()));
}

void queue_typing(const app::Session& session, const QString& peer, bool typing) {
    if (peer.isEmpty()) return;
    if (auto connection = session.realtime()) connection->queue_typing(peer.toStdString(), typing);
}

}  // namespace

// What the realtime handler changes in the shown window.
class ChatWindowController::StateView final : public social::ChatWindowServices {
public:
    StateView(ChatWindowState& state, QString username, std::shared_ptr<const core::state::Catalogue> catalogue)
        : m_state(&state), m_username(std::move(username)), m_catalogue(std::move(catalogue)) {}
    QString peer_id() const override { return m_state ? m_state->friend_user_id() : QString(); }
    QString peer_username() const override { return m_username; }
    void set_peer_presence(const QString& status, const QString& game_id) override {
        if (!m_state) return;
        m_state->set_friend_status(status);
        m_state->set_friend_game_name(game_name(m_catalogue.get(), game_id));
    }
    void set_peer_typing(bool typing) override {
        if (m_state) m_state->set_friend_is_typing(typing);
    }
    void scroll_to_bottom() override {
        if (m_state) m_state->chat_window_scroll_to_bottom();
    }

private:
    QPointer<ChatWindowState> m_state;
    // The friend's user name, kept beside the window: the window shows only the display name.
    QString m_username;
    std::shared_ptr<const core::state::Catalogue> m_catalogue;
};

ChatWindowLinks desktop_chat_window_links(QQmlEngine* engine) {
    ChatWindowLinks host;
    host.create = [engine](std::string& error) -> ChatWindowState* {
        auto state = ui::create_state_window<ChatWindowState>(
            engine, QStringLiteral("qrc:/Halvenport/Social/qml/ChatWindow.qml"));
        if (state) return *state;
        error = state.error();
        return nullptr;
    };
    host.show = [](ChatWindowState& w) {
        if (QQuickWindow* window = w.window()) ui::bring_to_front(*window);
    };
    host.hide = [](ChatWindowState& w) {
        if (QQuickWindow* window = w.window()) window->hide();
    };
    host.minimize = [](ChatWindowState& w) {
        if (QQuickWindow* window = w.window()) window->showMinimized();
    };
    host.drop = &app::drop_state_window<ChatWindowState>;
    host.on_screen = [](const ChatWindowState& w) { return w.window() != nullptr && ui::on_screen(*w.window()); };
    return host;
}

ChatWindowController::ChatWindowController(SocialLinks links, std::shared_ptr<ui::Toasts> toasts, ChatWindowLinks host,
                                           std::shared_ptr<SocialWindows> windows,
                                           std::shared_ptr<Conversations> conversations,
                                           std::shared_ptr<SocialAccount> account, ui::UiTimer after)
    : m_links(std::move(links)),
      m_toasts(std::move(toasts)),
      m_host(std::move(host)),
      m_windows(windows ? std::move(windows) : std::make_shared<SocialWindows>()),
      m_conversations(conversations ? std::move(conversations) : std::make_shared<Conversations>()),
      m_account(account ? std::move(account) : std::make_shared<SocialAccount>()),
      m_after(std::move(after)) {}

ChatWindowController::~ChatWindowController() {
    unbind();
}

social::ChatWindowServices* ChatWindowController::view() const {
    return m_shown ? m_view.get() : nullptr;
}

void ChatWindowController::register_window_callbacks(ChatWindowState& w) {
    const auto self = shared_from_this();
    w.on_hide_window().set_handler(ui::bind(self, &ChatWindowController::hide_window));
    w.on_minimize_window().set_handler(ui::bind(self, &ChatWindowController::minimize_window));
    w.on_send_message().set_handler(ui::bind(self, &ChatWindowController::send_message));
    w.on_resend_message().set_handler(ui::bind(self, &ChatWindowController::resend_message));
    w.on_typing_changed().set_handler(ui::bind(self, &ChatWindowController::typing_changed));
    w.on_report_message().set_handler(ui::bind(self, &ChatWindowController::report_message));
}

void ChatWindowController::hide_window() {
    ChatWindowState* window = m_windows->chat_window.data();
    if (window == nullptr) return;
    set_shown(nullptr);
    m_host.hide(*window);
}

void ChatWindowController::minimize_window() {
    if (ChatWindowState* window = m_windows->chat_window.data()) m_host.minimize(*window);
}

// The window's clicks act for the account it was made for (whose conversations are the current ones
// while it is signed in), and for nobody once it has left, even before the window is gone.
void ChatWindowController::send_message(const QString& text) {
    QPointer<ChatWindowState> window = m_windows->chat_window.data();
    const auto session = m_windows->chat_window.session();
    if (!window || !session) return;
    const QString peer = window->friend_user_id();
    SessionConversation& conversation = m_conversations->get(m_links, peer);
    if (m_shown == window) bind(conversation);
    if (!conversation.send(text, m_toasts, window_log())) return;
    queue_typing(*session, peer, false);
}

void ChatWindowController::resend_message(const QString& local_id) {
    QPointer<ChatWindowState> window = m_windows->chat_window.data();
    if (!window || !m_windows->chat_window.session()) return;
    m_conversations->get(m_links, window->friend_user_id()).resend(local_id, m_toasts, window_log());
}

void ChatWindowController::typing_changed(bool typing) {
    ChatWindowState* window = m_windows->chat_window.data();
    if (const auto session = m_windows->chat_window.session(); window != nullptr && session)
        queue_typing(*session, window->friend_user_id(), typing);
}

void ChatWindowController::report_message(const QString& message_id, const QString& reason) {
    reports::submit_report(m_links, m_windows->chat_window.session(), m_toasts, "chat_message",
                           message_id.toStdString(), reason.toStdString());
}

void ChatWindowController::open(const std::string& friend_user_id) {
    if (!ui::detail::on_ui_thread()) return;
    // Made for this account: a draft, the peer and a report of the last one went with its scope.
    const auto session = m_links.sessions ? m_links.sessions->current() : nullptr;
    ChatWindowState* window = m_windows->chat_window.open_in(
        session, m_host, weak_from_this(), [this](ChatWindowState& made) { register_window_callbacks(made); },
        [](ChatWindowController& self, ChatWindowState* made) {
            if (self.m_shown == made) self.set_shown(nullptr);
        },
        [](const std::string& error) { chat_window_log().error("Falha ao instanciar ChatWindow: {}", error); });
    if (window == nullptr) return;
    ChatWindowState& w = *window;
    const chat_messages::ChatPeer peer = chat_messages::find_chat_peer(m_account->friends, friend_user_id);
    w.set_friend_user_id(peer.user_id);
    w.set_friend_name(peer.name);
    w.set_friend_avatar_letter(peer.letter);
    w.set_friend_status(peer.status);
    w.set_friend_game_name(game_name(m_links.catalogue.get(), peer.game_id));
    w.set_friend_is_typing(false);
    m_host.show(w);
    // Made now or raised again, the window is opened to write in: the keyboard goes to the message field.
    w.focus_message_field();
    m_peer_username = peer.username;
    set_shown(&w);

    // What the window shows is read: loading reads it. Signed out nothing loads, and the window keeps
    // saying so by showing no empty state.
    SessionConversation& conversation = m_conversations->get(m_links, peer.user_id);
    bind(conversation);
    conversation.load(window_log());
}

void ChatWindowController::set_shown(ChatWindowState* window) {
    if (window == nullptr) unbind();
    m_shown = window;
    m_view = window != nullptr ? std::make_unique<StateView>(*window, m_peer_username, m_links.catalogue) : nullptr;
}

void ChatWindowController::bind(Conversation& conversation) {
    ChatWindowState* window = m_shown.data();
    if (window == nullptr || m_conversation == &conversation) return;
    unbind();
    m_conversation = &conversation;
    window->set_messages(&conversation.rows());
    QObject::connect(&conversation, &Conversation::history_started, window,
                     [window] { window->set_loading_history(true); });
    // A late answer for a friend the window no longer shows cannot come: it follows one conversation.
    QObject::connect(&conversation, &Conversation::history_loaded, window, [window, after = m_after](bool loaded) {
        window->set_loading_history(false);
        if (!loaded) return;
        window->chat_window_scroll_to_bottom();
        scroll_later(after, 50ms, window);
        scroll_later(after, 150ms, window);
    });
    QObject::connect(&conversation, &Conversation::message_added, window,
                     [window, after = m_after](const social::ChatMessageItem&, bool own) {
                         // A message ends its sender's typing mark.
                         if (!own) window->set_friend_is_typing(false);
                         window->chat_window_scroll_to_bottom();
                         // Again once the new row has its height.
                         scroll_later(after, 40ms, window);
                     });
    // A minimised window shows nothing: what arrives then is unread until it is restored.
    conversation.watch(*window, [window = QPointer<ChatWindowState>(window), on_screen = m_host.on_screen] {
        return window && (!on_screen || on_screen(*window));
    });
    if (QQuickWindow* shown = window->window())
        ui::on_screen_changes(
            *shown, &conversation, [weak = weak_from_this(), conversation = &conversation](const QWindow& changed) {
                const auto self = weak.lock();
                if (!self || self->m_conversation != conversation || !ui::on_screen(changed) ||
                    conversation->unread_count() == 0)
                    return;
                self->m_conversations->get(self->m_links, conversation->peer_id()).confirm_read(window_log());
            });
}

void ChatWindowController::unbind() {
    Conversation* conversation = m_conversation.data();
    m_conversation = nullptr;
    ChatWindowState* window = m_shown.data();
    if (conversation == nullptr || window == nullptr) return;
    QObject::disconnect(conversation, nullptr, window, nullptr);
    if (QQuickWindow* shown = window->window()) QObject::disconnect(shown, nullptr, conversation, nullptr);
    conversation->unwatch(*window);
    // A hidden window follows no conversation, so its rows do not grow behind the user's back.
    window->set_messages(nullptr);
}

void serve_chat_window(social::SocialServices& social, const std::shared_ptr<ChatWindowController>& controller) {
    social.open_chat_window = [weak = std::weak_ptr(controller)](const std::string& user_id) {
        if (auto held = weak.lock()) held->open(user_id);
    };
    social.chat_window = [weak = std::weak_ptr(controller)]() -> social::ChatWindowServices* {
        auto held = weak.lock();
        return held ? held->view() : nullptr;
    };
}

}  // namespace halvenport::social
