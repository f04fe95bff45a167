#include "handlers/launcher_update.hpp"

#include "app/lifecycle.hpp"
#include "base/module_logger.hpp"
#include "base/ui_post.hpp"
#include "base/version.hpp"
#include "handlers/window.hpp"
#include "ui/about_window_state.hpp"
#include "ui/main_window.hpp"
#include "ui/main_window_state.hpp"
#include "ui/web_links.hpp"

#include <boost/asio/steady_timer.hpp>
#include <boost/asio/use_awaitable.hpp>

#include <QPointer>
#include <QQmlEngine>
#include <QQuickWindow>
#include <QThread>

namespace halvenport::handlers::launcher_update {

namespace asio = boost::asio;

namespace {

constexpr auto log = base::module_logger<"halvenport::handlers::info_windows">;

// The brand letter every launcher-update toast carries, as the shell's found-update notice does.
constexpr std::string_view kToastIcon = "H";

#if defined(__x86_64__)
constexpr std::string_view kArchitecture = "x86_64";
#elif defined(__aarch64__)
constexpr std::string_view kArchitecture = "aarch64";
#else
constexpr std::string_view kArchitecture = "unknown";
#endif

QString utf8(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

ui::Toast toast(std::string kind, std::string title, std::string message, std::string detail) {
    return {.kind = std::move(kind),
            .icon = std::string(kToastIcon),
            .title = std::move(title),
            .message = std::move(message),
            .detail = std::move(detail)};
}

asio::awaitable<void> sleep_for(std::chrono::milliseconds delay) {
    asio::steady_timer timer(co_await asio::this_coro::executor, delay);
    co_await timer.async_wait(asio::use_awaitable);
}

void hide_main_window(ui::MainWindowState& win) {
    if (QQuickWindow* window = win.window()) window->hide();
}

// Runs `change` on the UI thread when the main window still exists.
template <class F>
void post_to_window(QPointer<ui::MainWindowState> weak, QThread* ui_thread, F change) {
    base::post_to_ui([weak, ui_thread, change = std::move(change)]() mutable {
        if (QThread::currentThread() != ui_thread || weak.isNull()) return;
        change(*weak);
    });
}

void show_update_found(ui::MainWindowState& win, const core::LauncherUpdate& update) {
    win.top_bar().set_launcher_update_available(true);
    win.top_bar().set_launcher_update_busy(false);
    win.top_bar().set_launcher_update_label(QStringLiteral("Atualizar (v%1)").arg(utf8(update.version)));
}

asio::awaitable<void> update_now_check(UpdateCommandDeps deps, QPointer<ui::MainWindowState> weak, QThread* ui_thread,
                                       core::SharedSlot<core::LauncherUpdate> slot) {
    auto result = co_await deps.update->check_launcher_version();
    if (deps.record_update_check_time) deps.record_update_check_time();
    if (result && *result) {
        const core::LauncherUpdate found = **result;
        if (slot) slot->with([&](std::optional<core::LauncherUpdate>& held) { held = found; });
        post_to_window(weak, ui_thread, [found, update = deps.update](ui::MainWindowState& win) {
            show_update_found(win, found);
            hide_main_window(win);
            update->open_updater_window(found);
        });
        co_return;
    }
    // A failure looks exactly like no update here: the button says so and goes back.
    post_to_window(weak, ui_thread, [](ui::MainWindowState& win) {
        win.top_bar().set_launcher_update_busy(false);
        win.top_bar().set_launcher_update_available(false);
        win.top_bar().set_launcher_update_label(QStringLiteral("Launcher Atualizado"));
    });
    co_await sleep_for(deps.label_reset_delay);
    post_to_window(weak, ui_thread, [](ui::MainWindowState& win) {
        win.top_bar().set_launcher_update_label(QStringLiteral("Atualizar Launcher"));
    });
}

asio::awaitable<void> manual_check(UpdateCommandDeps deps, QPointer<ui::MainWindowState> weak, QThread* ui_thread,
                                   core::SharedSlot<core::LauncherUpdate> slot) {
    auto result = co_await deps.update->check_launcher_version();
    if (deps.record_update_check_time) deps.record_update_check_time();
    auto shell = deps.shell;
    if (!result) {
        post_to_window(weak, ui_thread, [shell, text = result.error().message()](ui::MainWindowState& win) {
            shell->show_toast(win, toast("warning", "Halvenport", "Não foi possível verificar atualizações.",
                                         "Verifique sua conexão: " + text));
        });
        co_return;
    }
    if (!*result) {
        post_to_window(weak, ui_thread, [shell](ui::MainWindowState& win) {
            shell->show_toast(win, toast("success", "Halvenport", "O Halvenport já está na versão mais recente.",
                                         "Versão instalada: v" + std::string(kVersion)));
        });
        co_return;
    }
    const core::LauncherUpdate found = **result;
    if (slot) slot->with([&](std::optional<core::LauncherUpdate>& held) { held = found; });
    post_to_window(weak, ui_thread, [shell, found](ui::MainWindowState& win) {
        shell->show_toast(win, toast("success", "Atualização Disponível",
                                     "Nova versão v" + found.version + " encontrada!", "Iniciando o atualizador..."));
    });
    co_await sleep_for(deps.open_delay);
    post_to_window(weak, ui_thread, [found, update = deps.update](ui::MainWindowState& win) {
        hide_main_window(win);
        update->open_updater_window(found);
    });
}

QPointer<ui::AboutWindowState>& about_slot() {
    static QPointer<ui::AboutWindowState> slot;
    return slot;
}

void connect_about_window(ui::AboutWindowState& about, ui::MainWindowState& win, const HandlerContext& context,
                          const AboutDeps& deps) {
    const QPointer<ui::AboutWindowState> weak_about = &about;
    const QPointer<ui::MainWindowState> weak_main = &win;
    QThread* const ui_thread = context.ui_thread;
    auto hide_about = [weak_about, ui_thread] {
        if (QThread::currentThread() != ui_thread || weak_about.isNull()) return;
        if (QQuickWindow* window = weak_about->window()) window->hide();
    };
    about.on_close_window().set_handler(hide_about);
    about.on_open_link().set_handler(
        [open = deps.open_url](const QString& key) { open(ui::about_link_address(key.toStdString())); });
    about.on_update_now().set_handler([hide_about, weak_main, context, commands = deps.commands] {
        hide_about();
        if (!context.on_ui_thread() || weak_main.isNull()) return;
        update_launcher_now(*weak_main, context, commands);
    });
    // The main window's own entry opens the one system information window.
    about.on_open_system_info().set_handler([weak_main, ui_thread] {
        if (QThread::currentThread() != ui_thread || weak_main.isNull()) return;
        weak_main->open_system_info();
    });
}

std::expected<ui::AboutWindowState*, std::string> create_about_window(ui::MainWindowState& win) {
    QQuickWindow* main_qwindow = win.window();
    QQmlEngine* engine = main_qwindow != nullptr ? qmlEngine(main_qwindow) : nullptr;
    if (engine == nullptr) return std::unexpected(std::string("no QML engine"));
    auto* state = new ui::AboutWindowState(engine);
    QQmlEngine::setObjectOwnership(state, QQmlEngine::CppOwnership);
    auto created = ui::create_window(*engine, QStringLiteral("AboutWindow.qml"), state);
    if (!created) {
        delete state;
        return std::unexpected(created.error());
    }
    state->attach_window(created->release());
    return state;
}

}  // namespace

void update_launcher_now(ui::MainWindowState& win, const HandlerContext& context, const UpdateCommandDeps& deps) {
    if (deps.game_or_download_active && deps.game_or_download_active()) {
        deps.shell->show_toast(win, toast("warning", "Halvenport", "Não é possível atualizar agora.",
                                          "Feche o jogo e conclua ou pause o download antes de atualizar o launcher."));
        return;
    }
    std::optional<core::LauncherUpdate> pending;
    if (context.pending_update) pending = context.pending_update->copy();
    if (pending) {
        hide_main_window(win);
        base::post_to_ui([update = deps.update, found = *pending] { update->open_updater_window(found); });
        return;
    }
    win.top_bar().set_launcher_update_busy(true);
    win.top_bar().set_launcher_update_label(QStringLiteral("Verificando..."));
    if (context.runtime == nullptr) return;
    context.runtime->spawn(update_now_check(deps, &win, context.ui_thread, context.pending_update));
}

void check_for_launcher_update(ui::MainWindowState& win, const HandlerContext& context, const UpdateCommandDeps& deps) {
    deps.shell->show_toast(win, toast("info", "Halvenport", "Verificando se há atualizações...",
                                      "Consultando servidores da Orvek Studios..."));
    if (context.runtime == nullptr) return;
    context.runtime->spawn(manual_check(deps, &win, context.ui_thread, context.pending_update));
}

void show_about_window(ui::MainWindowState& win, const HandlerContext& context, const AboutDeps& deps) {
    ui::AboutWindowState* about = about_slot().data();
    if (about == nullptr) {
        auto created = deps.create_window ? deps.create_window() : create_about_window(win);
        if (!created) {
            log().error("Falha ao criar AboutWindow: {}", created.error());
            return;
        }
        about = *created;
        connect_about_window(*about, win, context, deps);
        about_slot() = about;
    }
    std::optional<core::LauncherUpdate> pending;
    if (context.pending_update) pending = context.pending_update->copy();
    about->set_version_text(utf8(kVersion));
    about->set_platform_text(QStringLiteral("Linux %1").arg(utf8(kArchitecture)));
    about->set_update_available(pending.has_value());
    about->set_update_status_text(pending ? QStringLiteral("Nova versão disponível: v") + utf8(pending->version)
                                          : QStringLiteral("Nenhuma atualização pendente"));
    if (QQuickWindow* window = about->window()) ui::bring_to_front(*window);
}

ui::AboutWindowState* about_window() {
    return about_slot().data();
}

void register_about_window_callbacks(ui::MainWindowState& win, const HandlerContext& context, AboutDeps deps) {
    const QPointer<ui::MainWindowState> weak = &win;
    win.on_open_about_window().set_handler([weak, context, deps = std::move(deps)] {
        if (!context.on_ui_thread() || weak.isNull()) return;
        show_about_window(*weak, context, deps);
    });
}

void install_update_command_services(const std::shared_ptr<UpdateServices>& update,
                                     const std::shared_ptr<const ShellServices>& shell) {
    // The slices are held weakly: the update slice keeps these members itself.
    auto deps = [update = weakly(update), shell = weakly(shell)] {
        UpdateCommandDeps made;
        made.shell = shell.lock();
        made.update = update.lock();
        made.game_or_download_active = [] {
            Lifecycle* life = lifecycle();
            return life != nullptr && life->is_launcher_update_pending();
        };
        made.record_update_check_time = [] {
            if (Lifecycle* life = lifecycle()) life->record_update_check_time();
        };
        return made;
    };
    update->update_launcher_now = [deps](ui::MainWindowState& win, const HandlerContext& context) {
        update_launcher_now(win, context, deps());
    };
    update->check_for_launcher_update = [deps](ui::MainWindowState& win, const HandlerContext& context) {
        check_for_launcher_update(win, context, deps());
    };
    update->register_about_window_callbacks = [deps](ui::MainWindowState& win, const HandlerContext& context) {
        register_about_window_callbacks(win, context, AboutDeps{.commands = deps(), .open_url = &ui::open_url});
    };
}

}  // namespace halvenport::handlers::launcher_update
