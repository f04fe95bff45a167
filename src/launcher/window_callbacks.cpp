#include "launcher/window_callbacks.hpp"

#include "account/account_state.hpp"
#include "app/lifecycle.hpp"
#include "app/session_posts.hpp"
#include "app/session_tasks.hpp"
#include "base/module_logger.hpp"
#include "base/paths.hpp"
#include "base/process.hpp"
#include "launcher/frame/main_window_state.hpp"
#include "launcher/web_pages.hpp"
#include "launcher/window_toasts.hpp"
#include "library/library_state.hpp"
#include "profile/profile_state.hpp"
#include "social/friends_state.hpp"
#include "social/reports.hpp"
#include "store/checkout_state.hpp"
#include "store/store_state.hpp"
#include "system/launcher_update.hpp"
#include "ui/bind.hpp"
#include "ui/kept_by.hpp"
#include "ui/qt_text.hpp"
#include "ui/window_raise.hpp"

#include <QEvent>
#include <QPointer>
#include <QQuickWindow>
#include <QThread>
#include <QTimer>

#include <utility>

namespace halvenport::launcher {

namespace {

// The log target keeps the name earlier versions wrote, which log filters and reports name.
constexpr auto window_callbacks_log = base::module_logger<"halvenport::handlers::window">;
// The launcher's own lines, under its own target.
// The log target keeps the name earlier versions wrote, which log filters and reports name.
constexpr auto shell_log = base::module_logger<"halvenport">;

// Wraps `change` so it runs only on the UI thread and only while the window exists.
template <class F>
auto on_window(QPointer<launcher::MainWindowState> weak, QThread* ui_thread, F change) {
    return [weak, ui_thread, change = std::move(change)](auto&&... args) mutable {
        if (QThread::currentThread() != ui_thread || weak.isNull()) return;
        change(*weak, std::forward<decltype(args)>(args)...);
    };
}

// Sees the window manager's close requests; the window itself still answers them by hiding.
class CloseWatcher : public QObject {
public:
    CloseWatcher(QObject* parent, std::function<void()> on_close) : QObject(parent), m_on_close(std::move(on_close)) {}

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Close) m_on_close();
        return false;
    }

private:
    std::function<void()> m_on_close;
};

// The launcher's logs folder (opening it makes it when missing).
std::string logs_folder() {
    return base::logs_dir().string();
}

// The window-system members left empty act on the window the state is attached to.
void fill_window_defaults(WindowFrameLinks& deps, QPointer<launcher::MainWindowState> weak) {
    auto qwindow = [weak]() -> QQuickWindow* { return weak.isNull() ? nullptr : weak->window(); };
    if (!deps.hide_window)
        deps.hide_window = [qwindow] {
            if (auto* w = qwindow()) w->hide();
        };
    if (!deps.minimize)
        deps.minimize = [qwindow] {
            if (auto* w = qwindow()) w->showMinimized();
        };
    if (!deps.is_maximized)
        deps.is_maximized = [qwindow] {
            auto* w = qwindow();
            return w != nullptr && w->visibility() == QWindow::Maximized;
        };
    if (!deps.set_maximized)
        deps.set_maximized = [qwindow](bool maximized) {
            auto* w = qwindow();
            if (w == nullptr) return;
            if (maximized)
                w->showMaximized();
            else
                w->showNormal();
        };
}

// The help menu's pages and the view menu's notices: each answers with a toast of its own, shown
// directly (the user just asked for it, so the desktop is not notified). An address still opens when
// the window is gone; only the toast needs it.
void register_help_and_notice_callbacks(launcher::MainWindowState& win, const WindowCallbackLinks& links) {
    const QPointer<launcher::MainWindowState> weak = &win;
    auto show = [weak, ui_thread = links.ui_thread](const std::string& icon, const std::string& title,
                                                    const std::string& message, const std::string& detail) {
        if (QThread::currentThread() != ui_thread || weak.isNull()) return;
        show_direct_toast(
            *weak, ui::Toast{.kind = "system", .icon = icon, .title = title, .message = message, .detail = detail});
    };

    win.on_open_recent_players().set_handler([show] {
        show("J", "JOGADORES", "Nenhum jogador recente encontrado na sessão.",
             "Entre em uma partida multiplayer para ver jogadores recentes.");
    });
    win.on_open_server_browser().set_handler([show] {
        show("S", "SERVIDORES", "Navegador de Servidores Orvek", "Buscando servidores dedicados oficiais na rede...");
    });
    // Each entry's toast says the page or folder opened, so it waits for xdg-open's answer; a failure
    // is told the way every opening tells it.
    const auto toasts = std::make_shared<DirectToasts>(win);
    win.on_open_support().set_handler(
        [show, links = WebPageLinks{links.session_tasks.runtime, links.session_tasks.sessions}, toasts] {
            open_web_app_with_sso(links, "/support", toasts, "SUPORTE ORVEK", [show] {
                show("?", "SUPORTE ORVEK", "Abrindo a central de suporte no navegador, já com a sua conta.",
                     "Abra um ticket e acompanhe as respostas por lá.");
            });
        });
    // The three legal entries open the same page of the web store and differ in their toasts.
    auto legal_page = [show, runtime = links.session_tasks.runtime, toasts](std::string icon, std::string title,
                                                                            std::string message) {
        return [show, runtime, toasts, icon = std::move(icon), title = std::move(title), message = std::move(message)] {
            const std::string address = std::string(ui::kWebStoreBase) + "/sobre";
            ui::open_on_desktop(runtime, toasts, {ui::DesktopItem::web_page, address, title},
                                [show, icon, title, message, address] { show(icon, title, message, address); });
        };
    };
    win.on_open_privacy_policy().set_handler(
        legal_page("P", "POLÍTICA DE PRIVACIDADE", "Abrindo termos de privacidade no navegador."));
    win.on_open_legal_info().set_handler(
        legal_page("L", "INFORMAÇÕES LEGAIS", "Abrindo informações legais e direitos autorais."));
    win.on_open_subscriber_agreement().set_handler(
        legal_page("A", "ACORDO DE ASSINATURA", "Abrindo contrato de assinatura no navegador."));
    win.on_open_system_report().set_handler([show, runtime = links.session_tasks.runtime, toasts] {
        ui::open_on_desktop(runtime, toasts, {ui::DesktopItem::folder, logs_folder(), "RELATÓRIO DO SISTEMA"}, [show] {
            show("R", "RELATÓRIO DO SISTEMA", "Pasta de logs e diagnósticos aberta com sucesso.",
                 "Os arquivos de log contêm o relatório técnico detalhado da sua sessão.");
        });
    });
}

}  // namespace

bool TitleBarPresses::press() {
    const auto now = m_now();
    if (m_last) {
        // A clock reading before the remembered one counts as no time at all.
        const auto elapsed = now < *m_last ? std::chrono::nanoseconds::zero() : now - *m_last;
        if (elapsed <= kDoublePressWindow) {
            m_last.reset();
            return true;
        }
    }
    m_last = now;
    return false;
}

bool tick_toast_countdown(launcher::MainWindowState& win) {
    if (!win.toast_visible() || win.toasts().countdown_held()) return false;
    // Single precision, so sixty ticks leave a sliver and the toast goes on the 61st (12.0 to 12.2 s).
    const float remaining = static_cast<float>(win.toast_opacity()) - 1.0f / 60.0f;
    if (remaining > 0) {
        win.set_toast_opacity(static_cast<double>(remaining));
        return false;
    }
    win.set_toast_visible(false);
    win.set_toast_opacity(1.0);
    return true;
}

void register_window_callbacks(launcher::MainWindowState& win, WindowFrameLinks deps) {
    const QPointer<launcher::MainWindowState> weak = &win;
    QThread* const ui_thread = deps.ui_thread;
    fill_window_defaults(deps, weak);
    auto shared = std::make_shared<const WindowFrameLinks>(std::move(deps));

    win.on_close_main_window().set_handler(on_window(weak, ui_thread, [shared](launcher::MainWindowState&) {
        shared->hide_window();
        shared->on_main_window_closed();
    }));
    // The window manager's close button: the launcher stays in the background, the window hides
    // as the default answer to the request.
    if (QQuickWindow* qwindow = win.window())
        qwindow->installEventFilter(new CloseWatcher(&win, [shared] { shared->on_main_window_closed(); }));

    win.on_quit_launcher().set_handler([shared] { shared->request_shutdown("exit chosen from Halvenport menu"); });

    win.on_minimize_window().set_handler(
        on_window(weak, ui_thread, [shared](launcher::MainWindowState&) { shared->minimize(); }));

    win.on_toggle_maximize_window().set_handler(on_window(weak, ui_thread, [shared](launcher::MainWindowState& w) {
        const bool maximized = !shared->is_maximized();
        shared->set_maximized(maximized);
        w.set_window_maximized(maximized);
    }));

    // The drag area starts the system move itself on the press; a second press within 450 ms
    // toggles maximise instead.
    win.on_title_bar_pressed().set_handler(
        on_window(weak, ui_thread, [presses = TitleBarPresses(shared->now)](launcher::MainWindowState& w) mutable {
            if (presses.press()) w.toggle_maximize_window();
        }));

    // The countdown runs only while a toast is shown and counts down: at rest, and while the window
    // hides a toast the user must see, the UI thread sleeps.
    auto* countdown = new QTimer(&win);
    countdown->setInterval(kToastTick);
    // The timer is the window's child, so the window outlives every call.
    auto follow_toast = [countdown, shown = &win] {
        if (!shown->toast_visible() || shown->toasts().countdown_held())
            countdown->stop();
        else if (!countdown->isActive())
            countdown->start();
    };
    auto tick = on_window(weak, ui_thread, [shared, follow_toast](launcher::MainWindowState& w) {
        // Only an invitation's expiry ends its invitation.
        if (tick_toast_countdown(w) && w.toast_kind() == QLatin1String("invite")) shared->clear_pending_game_invite();
        // A toast that must be seen may have taken the place of one that need not while the window hides.
        follow_toast();
    });
    QObject::connect(countdown, &QTimer::timeout, &win, [tick]() mutable { tick(); });
    QObject::connect(&win, &launcher::MainWindowState::toast_visible_changed, countdown, follow_toast);
    if (QQuickWindow* qwindow = win.window())
        ui::on_screen_changes(*qwindow, countdown, [follow_toast](const QWindow&) { follow_toast(); });
    follow_toast();

    win.on_refresh_all().set_handler(on_window(weak, ui_thread, [shared](launcher::MainWindowState& w, int page) {
        w.set_current_page(page);
        switch (page) {
            case 0:
                shared->reload_store_page();
                break;
            case 1:
                shared->rebuild_library_list();
                break;
            case 3:
                shared->reload_profile_page();
                break;
            default:
                break;
        }
    }));

    win.on_open_link().set_handler([shared](const QString& address) {
        if (ui::is_openable_store_link(address) && shared->open_url) shared->open_url(address.toStdString());
    });
}

void register_main_window_callbacks(launcher::MainWindowState& win, const WindowCallbackLinks& links,
                                    MainWindowCallbackLinks services) {
    WindowFrameLinks deps;
    deps.ui_thread = links.ui_thread;
    deps.on_main_window_closed = [] {
        if (app::Lifecycle* life = app::lifecycle()) life->on_main_window_closed();
    };
    deps.request_shutdown = [](std::string_view reason) { halvenport::app::request_shutdown(reason); };
    const app::SessionTaskLinks& tasks = links.session_tasks;
    deps.reload_store_page = [tasks, reports = services.session_reports] { app::spawn_catalog_task(tasks, reports); };
    deps.rebuild_library_list = [tasks, library = services.library] {
        if (tasks.window_lifetime.isNull()) return;
        library->build_library_model();
    };
    deps.reload_profile_page = [tasks, reports = services.session_reports] {
        app::spawn_profile_reload_task(tasks, reports);
    };
    deps.clear_pending_game_invite = [account = services.social_account] {
        if (account) (void)account->take_invite();
    };
    deps.open_url = [runtime = tasks.runtime,
                     toasts = std::make_shared<DirectToasts>(win)](const std::string& address) {
        ui::open_on_desktop(runtime, toasts, {ui::DesktopItem::web_page, address});
    };
    // The menus close and the pages start afresh for each account; the profile page shown while an
    // account signs in shows that account's profile.
    ui::keep_with(win, std::make_shared<app::SessionSource::Subscription>(app::on_session_change(
                           tasks.sessions, QPointer<launcher::MainWindowState>(&win),
                           [reload = deps.reload_profile_page](launcher::MainWindowState& w, const auto& current) {
                               w.set_open_menu(0);
                               emit w.account_changed();
                               if (current && w.current_page() == 3) reload();
                           })));
    register_window_callbacks(win, std::move(deps));
    register_help_and_notice_callbacks(win, links);

    win.profile().on_send_report().set_handler(
        [ui_thread = links.ui_thread, toasts = services.toasts, links = services.social_links](
            const QString& target_type, const QString& target_id, const QString& reason) {
            if (QThread::currentThread() != ui_thread) return;
            social::reports::submit_report(*links, links->sessions->current(), toasts, target_type.toStdString(),
                                           target_id.toStdString(), reason.toStdString());
        });
}

void register_shell_callbacks(launcher::MainWindowState& win, const WindowCallbackLinks& links) {
    QPointer<launcher::MainWindowState> weak = &win;
    QThread* ui_thread = links.ui_thread;
    // Runs `change` on the window, only on the UI thread and only while the window exists.
    auto on_window = [weak, ui_thread](auto change) {
        return [weak, ui_thread, change]() {
            if (QThread::currentThread() != ui_thread || weak.isNull()) return;
            change(*weak);
        };
    };
    win.friends().on_close_friends_panel().set_handler(on_window([](launcher::MainWindowState& w) {
        w.friends().set_friends_panel_open(false);
        w.friends().set_friend_request_status(QString());
    }));
    win.friends().on_show_friend_list().set_handler(
        on_window([](launcher::MainWindowState& w) { w.friends().set_friends_panel_view(0); }));
    win.library().on_close_move_install().set_handler(
        on_window([](launcher::MainWindowState& w) { w.library().set_move_install_open(false); }));
    win.on_open_logs_directory().set_handler(
        [runtime = links.session_tasks.runtime, toasts = std::make_shared<DirectToasts>(win)] {
            shell_log().info("Opening logs directory from Help menu");
            ui::open_on_desktop(runtime, toasts, {ui::DesktopItem::folder, logs_folder()});
        });
    win.on_request_restore().set_handler([] {
        shell_log().info("Handling request_instance_restore callback");
        app::restore_from_tray(std::nullopt);
    });
}

void register_toast_callbacks(launcher::MainWindowState& win, QThread* ui_thread,
                              std::shared_ptr<const app::GameServices> game,
                              std::shared_ptr<social::SocialAccount> account) {
    QPointer<launcher::MainWindowState> weak = &win;
    win.on_dismiss_toast().set_handler([weak, ui_thread, account] {
        if (QThread::currentThread() != ui_thread || weak.isNull()) return;
        if (weak->toast_kind() == QStringLiteral("invite")) (void)account->take_invite();
        weak->set_toast_visible(false);
    });
    win.on_join_game_session().set_handler([weak, ui_thread, game, account] {
        if (QThread::currentThread() != ui_thread || weak.isNull()) return;
        launcher::MainWindowState& w = *weak;
        w.set_toast_visible(false);
        const QString kind = w.toast_kind();
        if (kind == QStringLiteral("invite")) {
            if (auto invite = account->take_invite()) game->join_game_session(*invite);
        } else if (kind == QStringLiteral("chat")) {
            const std::string sender = account->last_chat_sender.copy();
            if (sender.empty()) return;
            // Opening the conversation puts the keyboard in its message field, for the answer.
            w.friends().open_panel_chat(ui::qtext(sender));
        } else if (w.toast_accept_label() == QStringLiteral("IR PARA BIBLIOTECA")) {
            // A purchase made in the checkout names its game there: the checkout closes and the library shows
            // that game, as the checkout's own button does. A notice paid elsewhere names the game in its text.
            auto& checkout = w.store().checkout();
            if (checkout.checkout_open() && checkout.checkout_done()) {
                const QString bought = checkout.checkout_game_id();
                checkout.close_checkout();
                w.library().invoke_select_game(bought);
            } else {
                w.library().invoke_select_bought_game(w.toast_message());
            }
            w.invoke_refresh_all(1);
        }
    });
}

std::function<bool(const std::string& game_id)> show_launch_request(launcher::MainWindowState& win) {
    return [weak = QPointer<launcher::MainWindowState>(&win)](const std::string& game_id) {
        if (weak.isNull()) return false;
        weak->invoke_refresh_all(weak->current_page());
        weak->library().invoke_select_game(QString::fromStdString(game_id));
        return true;
    };
}

std::function<bool(const core::desktop::LauncherUpdate&)> show_update_offer(launcher::MainWindowState& win) {
    return [weak = QPointer<launcher::MainWindowState>(&win)](const core::desktop::LauncherUpdate& update) {
        if (weak.isNull()) return false;
        system::show_update_found(weak->top_bar(), update);
        return true;
    };
}

}  // namespace halvenport::launcher
