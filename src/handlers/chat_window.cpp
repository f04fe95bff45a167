#include "handlers/chat_window.hpp"

#include "app/social_windows.hpp"
#include "base/module_logger.hpp"
#include "base/ui_post.hpp"
#include "core/chat.hpp"
#include "handlers/chat_messages.hpp"
#include "handlers/friends.hpp"
#include "handlers/reports.hpp"
#include "ui/chat_window_state.hpp"
#include "ui/main_window.hpp"
#include "ui/main_window_state.hpp"
#include "ui/qt_text.hpp"

#include <QQmlEngine>
#include <QThread>

namespace halvenport::handlers::chat_window {

namespace asio = boost::asio;

namespace {

constexpr auto log = base::module_logger<"halvenport::handlers::chat_window">;

using namespace std::chrono_literals;
using ui::qtext;

// What the realtime handler changes in the shown window.
class StateView final : public ChatWindowView {
public:
    StateView(ui::ChatWindowState& state, QString username) : m_state(&state), m_username(std::move(username)) {}
    QString peer_id() const override { return m_state ? m_state->friend_user_id() : QString(); }
    QString peer_username() const override { return m_username; }
    void set_peer_presence(const QString& status, const QString& game_id) override {
        if (!m_state) return;
        m_state->set_friend_status(status);
        m_state->set_friend_game_name(game_id);
    }
    void set_peer_typing(bool typing) override {
        if (m_state) m_state->set_friend_is_typing(typing);
    }
    void append_message(const ui::ChatMessageItem& message) override {
        if (m_state) m_state->messages().append(message);
    }
    void scroll_to_bottom() override {
        if (m_state) m_state->chat_window_scroll_to_bottom();
    }

private:
    QPointer<ui::ChatWindowState> m_state;
    // The friend's user name, kept beside the window: the window shows only the display name.
    QString m_username;
};

// The chat area's process-wide part, made by the registration; UI thread only.
struct Module {
    HandlerContext context;
    ChatWindowServices services;
    ChatWindowHost host;
    std::shared_ptr<SocialWindows> windows;
    ui::UiTimer after;
    // The window while it is shown (from an opening to the next closing), with its view.
    QPointer<ui::ChatWindowState> shown;
    std::unique_ptr<StateView> view;
    // The user name of the friend the window was last opened for.
    QString peer_username;
};

Module*& module_cell() {
    static Module* module = nullptr;
    return module;
}

void scroll_later(const ui::UiTimer& after, std::chrono::milliseconds delay, QPointer<ui::ChatWindowState> window) {
    after(delay, [window] {
        if (window) window->chat_window_scroll_to_bottom();
    });
}

asio::awaitable<void> load_chat_window_history(HandlerContext context, ui::UiTimer after,
                                               std::shared_ptr<const Session> session, std::string friend_id,
                                               QPointer<ui::ChatWindowState> window) {
    auto history = co_await core::chat::fetch_chat_history(session->short_limit(), session->token(), friend_id);
    if (!history) log().warn("Erro ao buscar histórico de mensagens para a ChatWindow: {}", history.error().message());
    QList<ui::ChatMessageItem> rows = history ? chat_messages::history_rows(*history) : QList<ui::ChatMessageItem>{};
    base::post_to_ui([ui_thread = context.ui_thread, sessions = context.sessions, session, after = std::move(after),
                      window, ok = history.has_value(), friend_id = qtext(friend_id),
                      rows = std::move(rows)]() mutable {
        if (QThread::currentThread() != ui_thread || window.isNull() || !sessions->is_current(session.get())) return;
        // A late answer for a friend the window no longer shows would put one conversation under
        // another friend's name.
        if (window->friend_user_id() != friend_id) return;
        if (ok) window->messages().set_rows(std::move(rows));
        window->set_loading_history(false);
        if (!ok) return;
        window->chat_window_scroll_to_bottom();
        scroll_later(after, 50ms, window);
        scroll_later(after, 150ms, window);
    });
}

asio::awaitable<void> send_chat_window_message(HandlerContext context, std::shared_ptr<const ShellServices> shell,
                                               std::shared_ptr<const Session> session, std::string friend_id,
                                               std::string content) {
    auto sent = co_await core::chat::post_chat_message(session->short_limit(), session->token(), std::move(friend_id),
                                                       std::move(content));
    if (sent) co_return;
    const std::string error = sent.error().message();
    log().error("Falha ao enviar mensagem de chat da ChatWindow: {}", error);
    // The row stays; without a word the message would look delivered.
    post_to_session_window(context, session, [shell, error](ui::MainWindowState& win) {
        if (shell) shell->show_toast(win, chat_messages::send_failure_toast(error));
    });
}

void queue_typing(const HandlerContext& context, const QString& peer, bool typing) {
    if (peer.isEmpty()) return;
    if (auto connection = connection_in(context.realtime)) connection->queue_typing(peer.toStdString(), typing);
}

void register_window_callbacks(Module& m, ui::ChatWindowState& w) {
    const HandlerContext& context = m.context;
    QPointer<ui::ChatWindowState> weak = &w;
    w.on_hide_window().set_handler([weak] {
        Module* module = module_cell();
        if (module == nullptr || !weak) return;
        set_chat_window_handle(nullptr);
        module->host.hide(*weak);
    });
    w.on_minimize_window().set_handler([weak] {
        Module* module = module_cell();
        if (module != nullptr && weak) module->host.minimize(*weak);
    });
    w.on_send_message().set_handler([context, weak, shell = m.services.shell](const QString& text) {
        Module* module = module_cell();
        if (module == nullptr || !context.on_ui_thread() || !weak) return;
        auto own = chat_messages::own_message(*context.sessions, *context.app_state, text);
        if (!own) return;
        const QString peer = weak->friend_user_id();
        weak->messages().append(own->row);
        weak->chat_window_scroll_to_bottom();
        scroll_later(module->after, 40ms, weak);
        context.runtime->spawn(send_chat_window_message(context, shell, std::move(own->session), peer.toStdString(),
                                                        std::move(own->content)));
        queue_typing(context, peer, false);
    });
    w.on_typing_changed().set_handler([context, weak](bool typing) {
        if (!context.on_ui_thread() || !weak) return;
        queue_typing(context, weak->friend_user_id(), typing);
    });
    w.on_report_message().set_handler([context, shell = m.services.shell](const QString& id, const QString& reason) {
        if (!context.on_ui_thread()) return;
        reports::submit_report(context, shell, context.main_window, "chat_message", id.toStdString(),
                               reason.toStdString());
    });
}

}  // namespace

ChatWindowHost desktop_chat_window_host(const HandlerContext& context) {
    ChatWindowHost host;
    ui::MainWindow* main_window = context.main_window_handle;
    host.create = [main_window](std::string& error) -> ui::ChatWindowState* {
        auto state = ui::create_state_window<ui::ChatWindowState>(main_window, QStringLiteral("ChatWindow.qml"));
        if (state) return *state;
        error = state.error();
        return nullptr;
    };
    host.show = [](ui::ChatWindowState& w) {
        if (QQuickWindow* window = w.window()) ui::bring_to_front(*window);
    };
    host.hide = [](ui::ChatWindowState& w) {
        if (QQuickWindow* window = w.window()) window->hide();
    };
    host.minimize = [](ui::ChatWindowState& w) {
        if (QQuickWindow* window = w.window()) window->showMinimized();
    };
    return host;
}

void register_chat_window(const HandlerContext& context, ChatWindowServices services, ChatWindowHost host,
                          std::shared_ptr<SocialWindows> windows, ui::UiTimer after) {
    delete module_cell();
    if (!windows) windows = std::make_shared<SocialWindows>();
    module_cell() = new Module{context, std::move(services), std::move(host), std::move(windows), std::move(after)};
}

void open_chat_window(const std::string& friend_user_id) {
    Module* m = module_cell();
    if (m == nullptr || !m->context.on_ui_thread()) return;
    const HandlerContext& context = m->context;
    if (m->windows->chat_window.isNull()) {
        std::string error;
        ui::ChatWindowState* created = m->host.create(error);
        if (created == nullptr) {
            log().error("Falha ao instanciar ChatWindow: {}", error);
            return;
        }
        register_window_callbacks(*m, *created);
        m->windows->chat_window = created;
    }
    ui::ChatWindowState& w = *m->windows->chat_window;
    const chat_messages::ChatPeer peer = chat_messages::find_chat_peer(*context.social_state, friend_user_id);
    w.set_friend_user_id(peer.user_id);
    w.set_friend_name(peer.name);
    w.set_friend_avatar_letter(peer.letter);
    w.set_friend_status(peer.status);
    w.set_friend_game_name(peer.game_id);
    w.set_friend_is_typing(false);
    w.set_loading_history(true);
    w.messages().clear();
    m->host.show(w);
    m->peer_username = peer.username;
    set_chat_window_handle(&w);

    // Signed out nothing loads, and the window keeps saying so by showing no empty state.
    auto session = context.sessions->current();
    if (!session) return;
    context.runtime->spawn(load_chat_window_history(context, m->after, std::move(session), friend_user_id, &w));
}

void set_chat_window_handle(ui::ChatWindowState* window) {
    Module* m = module_cell();
    if (m == nullptr) return;
    m->shown = window;
    m->view = window != nullptr ? std::make_unique<StateView>(*window, m->peer_username) : nullptr;
}

ui::ChatWindowState* chat_window_handle() {
    Module* m = module_cell();
    return m == nullptr ? nullptr : m->shown.data();
}

void install_chat_window_services(const std::shared_ptr<SocialServices>& social,
                                  const std::shared_ptr<const ShellServices>& shell) {
    social->register_chat_window_callbacks = [shell = weakly(shell)](ui::MainWindowState&,
                                                                     const HandlerContext& context) {
        register_chat_window(context, {shell.lock()}, desktop_chat_window_host(context), friends::social_windows());
    };
    social->open_chat_window = [](const std::string& user_id) { open_chat_window(user_id); };
    social->chat_window = []() -> ChatWindowView* {
        Module* m = module_cell();
        return m != nullptr && m->shown ? m->view.get() : nullptr;
    };
}

}  // namespace halvenport::handlers::chat_window
