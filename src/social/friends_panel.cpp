#include "social/friends_panel.hpp"

#include "base/module_logger.hpp"
#include "social/chat_messages.hpp"
#include "social/friends_state.hpp"
#include "ui/bind.hpp"
#include "ui/kept_by.hpp"
#include "ui/window_raise.hpp"

namespace halvenport::social {

namespace {

// The log target keeps the name earlier versions wrote, which log filters and reports name.
constexpr auto friends_panel_log = base::module_logger<"halvenport::handlers::friends">;

// The panel's conversation in the log, as it was named before the views shared it.
ConversationLog panel_log() {
    return {friends_panel_log(), "Erro ao buscar histórico de mensagens", "Falha ao enviar mensagem de chat"};
}

// The panel bound to the conversation it last opened.
class PanelConversation : public std::enable_shared_from_this<PanelConversation> {
public:
    PanelConversation(FriendsState& panel, SocialLinks links, std::shared_ptr<ui::Toasts> toasts,
                      std::shared_ptr<Conversations> conversations, std::shared_ptr<SocialAccount> account,
                      std::shared_ptr<const MainWindowLinks> window)
        : m_panel(&panel),
          m_links(std::move(links)),
          m_toasts(std::move(toasts)),
          m_conversations(conversations ? std::move(conversations) : std::make_shared<Conversations>()),
          m_account(std::move(account)),
          m_window(std::move(window)) {}

    void open_chat(const QString& user_id) {
        if (!ui::detail::on_ui_thread() || !m_panel) return;
        const chat_messages::ChatPeer peer = chat_messages::find_chat_peer(m_account->friends, user_id.toStdString());
        FriendsState& p = *m_panel;
        p.set_chat_peer_id(user_id);
        p.set_chat_peer_name(peer.name);
        p.set_chat_peer_avatar_letter(peer.letter);
        p.set_chat_peer_presence(peer.status);
        p.set_chat_peer_code(peer.account_id);
        SessionConversation& conversation = m_conversations->get(m_links, user_id);
        bind(conversation);
        // The conversation is being read: loading reads it.
        conversation.load(panel_log());
        p.set_chat_open(true);
        p.set_friends_panel_view(1);
        // However the conversation was opened, what the user types next is the message.
        p.focus_chat_field();
    }

    void send_chat_message(const QString& user_id, const QString& text) {
        if (!ui::detail::on_ui_thread() || !m_panel) return;
        SessionConversation& conversation = m_conversations->get(m_links, user_id);
        bind(conversation);
        conversation.send(text, m_toasts, panel_log());
    }

    void resend_chat_message(const QString& user_id, const QString& local_id) {
        if (!ui::detail::on_ui_thread() || !m_panel) return;
        m_conversations->get(m_links, user_id).resend(local_id, m_toasts, panel_log());
    }

private:
    // Whether the panel shows the conversation now: open, on its chat view, with this friend, in a main
    // window on screen (not minimised, not closed to the background).
    bool showing() const {
        const QWindow* window = m_window ? m_window->window() : nullptr;
        return showing_in(window);
    }
    bool showing_in(const QWindow* window) const {
        return m_panel && m_conversation && m_panel->friends_panel_open() && m_panel->friends_panel_view() == 1 &&
               m_panel->chat_peer_id() == m_conversation->peer_id() && (window == nullptr || ui::on_screen(*window));
    }

    // The main window came back on screen: what arrived in the conversation meanwhile is read now.
    void seen_again(const QWindow& window) {
        if (!showing_in(&window) || m_conversation->unread_count() == 0) return;
        m_conversations->get(m_links, m_conversation->peer_id()).confirm_read(panel_log());
    }

    // Follows the main window's showing and hiding, once it exists.
    void watch_window() {
        QWindow* window = m_window ? m_window->window() : nullptr;
        if (window == nullptr || m_watched == window || !m_panel) return;
        m_watched = window;
        ui::on_screen_changes(*window, m_panel.data(), [weak = weak_from_this()](const QWindow& changed) {
            if (const auto self = weak.lock()) self->seen_again(changed);
        });
    }

    void bind(Conversation& conversation) {
        FriendsState* panel = m_panel.data();
        if (panel == nullptr || m_conversation == &conversation) return;
        if (Conversation* previous = m_conversation.data()) {
            QObject::disconnect(previous, nullptr, panel, nullptr);
            previous->unwatch(*panel);
        }
        m_conversation = &conversation;
        watch_window();
        panel->set_chat_messages(&conversation.rows());
        QObject::connect(&conversation, &Conversation::history_started, panel,
                         [panel] { panel->set_chat_loading(true); });
        // A late answer for a conversation the user has left since cannot come: the panel follows one.
        QObject::connect(&conversation, &Conversation::history_loaded, panel,
                         [panel] { panel->set_chat_loading(false); });
        const std::weak_ptr<PanelConversation> weak = weak_from_this();
        conversation.watch(*panel, [weak] {
            const auto self = weak.lock();
            return self && self->showing();
        });
    }

    QPointer<FriendsState> m_panel;
    SocialLinks m_links;
    std::shared_ptr<ui::Toasts> m_toasts;
    std::shared_ptr<Conversations> m_conversations;
    std::shared_ptr<SocialAccount> m_account;
    std::shared_ptr<const MainWindowLinks> m_window;
    QPointer<QWindow> m_watched;
    QPointer<Conversation> m_conversation;
};

}  // namespace

void register_conversation_callbacks(FriendsState& panel, const SocialLinks& links, std::shared_ptr<ui::Toasts> toasts,
                                     std::shared_ptr<Conversations> conversations,
                                     std::shared_ptr<SocialAccount> account,
                                     std::shared_ptr<const MainWindowLinks> window) {
    const auto bound = std::make_shared<PanelConversation>(panel, links, std::move(toasts), std::move(conversations),
                                                           std::move(account), std::move(window));
    panel.on_open_chat().set_handler(ui::bind(bound, &PanelConversation::open_chat));
    panel.on_send_chat_message().set_handler(ui::bind(bound, &PanelConversation::send_chat_message));
    panel.on_resend_chat_message().set_handler(ui::bind(bound, &PanelConversation::resend_chat_message));
    ui::keep_with(panel, bound);
}

}  // namespace halvenport::social
